// The page's frame time beside the native program's on the same machine: the built-in camera path
// of `quarnel --headless --bench` played in the web page in headless Chromium (?bench), then by the
// native program on one rendering thread, with the SSE2 span kernel and with its default (the best
// this processor runs). The runs are interleaved (page, SSE2, default, page, ...); each figure is
// the median of the runs' median frame times, with their range. For figures that compare, pin the
// whole run to one quiet core: taskset -c N make bench-web.
// node bench/web-frame-time.mjs [--site build-web] [--quarnel build/quarnel] [--runs 7]
import { isWebBuild, launchBrowser, parseArguments, runHeadless, serve, waitForPage } from "../tests/web/PageDriver.mjs";
import { availableParallelism } from "node:os";
import { join } from "node:path";

const options = { site: "build-web", quarnel: "build/quarnel", runs: "7", ...parseArguments(process.argv.slice(2)) };
const runs = Number(options.runs);
if (!Number.isInteger(runs) || runs < 1 || runs > 100) {
  console.error(`web-frame-time: --runs takes a whole number from 1 to 100, not ${options.runs}`);
  process.exit(2);
}
if (!isWebBuild(options.site)) {
  console.error(`web-frame-time: no web build in ${options.site} (make web makes it)`);
  process.exit(1);
}
const level = join(options.site, "Map.dat");

// The kernels the native program runs and its default, as its --help lists them.
const help = runHeadless(options.quarnel, ["--help"]).stdout;
const listed = /this processor runs ([a-z0-9, ]+?) \(default ([a-z0-9]+)\)/.exec(help);
if (!listed) {
  console.error(`web-frame-time: ${options.quarnel} --help names no span kernels`);
  process.exit(1);
}
const kernels = listed[1].split(", ");
const best = listed[2];
const natives = [...new Set(["sse2", best])].filter((kernel) => kernels.includes(kernel));

const medians = { page: [] };
for (const kernel of natives) medians[kernel] = [];

// The page's benchmark in a fresh tab; its figures.
async function pageRun(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } }); // room for 640 x 400
  try {
    await page.goto(url);
    await waitForPage(page, "s.bench && s.bench !== 'running'", 120000);
    return await page.evaluate(() => window.quarnelPage.bench);
  } finally {
    await page.close();
  }
}

// The native program's median frame time in ms, on one rendering thread with the kernel.
function nativeRun(kernel) {
  const run = runHeadless(options.quarnel, ["--bench", "--threads", "1", "--span-kernel", kernel, level]);
  const median = /Milliseconds per frame: median ([\d.]+)/.exec(run.stdout);
  if (run.status !== 0 || !median) {
    throw new Error(`${options.quarnel} --span-kernel ${kernel} failed (status ${run.status}): ${run.stderr.trim()}`);
  }
  return Number(median[1]);
}

// The native program bakes on one thread, as the page does (the frames do not depend on it).
process.env.QUARNEL_BAKE_THREADS = "1";
const site = await serve(options.site, { isolated: true });
const browser = await launchBrowser();
let pageInfo = null;
try {
  for (let run = 0; run < runs; ++run) {
    pageInfo = await pageRun(browser, site.url + "index.html?bench");
    medians.page.push(pageInfo.medianMs);
    for (const kernel of natives) medians[kernel].push(nativeRun(kernel));
  }
  pageInfo.browser = await browser.version();
} finally {
  await browser.close();
  site.server.close();
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}
function spread(values, digits) {
  return `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;
}
const rows = [];
const row = (label, values, digits) => rows.push([label, spread(values, digits)]);
// Each run's page median over the same run's native median.
const ratios = (kernel) => medians.page.map((ms, i) => ms / medians[kernel][i]);
const nativeLabel = (kernel) => `native, 1 thread, ${kernel} spans${kernel === best ? " (its default)" : ""}`;

const cores = availableParallelism();
console.log(`Built-in camera path (${pageInfo.frames} frames of ${level}), ${runs} interleaved runs.`);
console.log(`Page: Chromium ${pageInfo.browser} headless, WebAssembly, one thread, ${pageInfo.spanKernel} spans; ` +
  (pageInfo.fineTimer ? "cross-origin isolated, so its clock steps by microseconds." :
    "not cross-origin isolated, so its clock steps by 0.1 ms."));
console.log(`Native: ${options.quarnel} --headless --bench --threads 1 --span-kernel NAME.`);
console.log(cores === 1 ? "Everything ran on one core." :
  `This process may run on ${cores} cores: pin it to one quiet core (taskset -c N) for figures that compare.`);
if (!kernels.includes("sse2")) console.log("This processor does not run the sse2 kernel.");
console.log("Milliseconds per frame, the median of the runs' medians (range):");
row("page", medians.page, 3);
for (const kernel of natives) row(nativeLabel(kernel), medians[kernel], 3);
for (const kernel of natives) row(`page / ${nativeLabel(kernel)}`, ratios(kernel), 2);
const width = Math.max(...rows.map(([label]) => label.length));
for (const [label, figure] of rows) console.log(`  ${label.padEnd(width)}  ${figure}`);
