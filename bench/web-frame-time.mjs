// The page's frame time beside the native program's: the built-in camera path of
// `quarnel --headless --bench` played in the web page in headless Chromium (?bench), then natively.
// node bench/web-frame-time.mjs [--site build-web] [--quarnel build/quarnel]   (or: make bench-web)
import { isWebBuild, launchBrowser, parseArguments, runHeadless, serve, waitForPage } from "../tests/web/PageDriver.mjs";
import { join } from "node:path";

const options = { site: "build-web", quarnel: "build/quarnel", ...parseArguments(process.argv.slice(2)) };
if (!isWebBuild(options.site)) {
  console.error(`web-frame-time: no web build in ${options.site} (make web makes it)`);
  process.exit(1);
}

const site = await serve(options.site);
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } }); // room for 640 x 400
  await page.goto(site.url + "index.html?bench");
  await waitForPage(page, "s.bench && s.bench !== 'running'", 120000);
  const { bench, loadMs } = await page.evaluate(() => ({ bench: window.quarnelPage.bench, loadMs: window.quarnelPage.loadMs }));
  console.log(`Web page (${await browser.version()}):`);
  console.log(`  Load and bake: ${loadMs.toFixed(1)} ms`);
  console.log(`  Frames: ${bench.frames}`);
  console.log(`  Milliseconds per frame: mean ${bench.meanMs.toFixed(3)}, median ${bench.medianMs.toFixed(3)}, ` +
    `min ${bench.fastestMs.toFixed(3)}, max ${bench.slowestMs.toFixed(3)}`);
} finally {
  await browser.close();
  site.server.close();
}

// The native program on the same level, baking on one thread as the page does.
process.env.QUARNEL_BAKE_THREADS = "1";
const native = runHeadless(options.quarnel, ["--bench", join(options.site, "Map.dat")]);
console.log("Native (quarnel --headless --bench, one thread):");
for (const line of native.stdout.split("\n").filter((line) => /^(Load|Frames|Milliseconds)/.test(line))) {
  console.log("  " + line);
}
