// The web page in Debian's headless Chromium against the native program: the page plays an input
// script and its canvas must equal `quarnel --headless` on the same script byte for byte; a
// damaged level dropped on the page must show the engine's own problem lines.
// node browser-test.mjs --site build-web --quarnel build/quarnel --script levels/demo/views/hall.txt
//   --work DIR [--page-screenshot docs/web-demo.png]
// The native program plays the site's own Map.dat, the level the page loads.
// Ends with status 77 (skipped) when the site folder holds no web build.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { basename, join } from "node:path";
import {
  HEIGHT, WIDTH, canvasRgb, isWebBuild, launchBrowser, parseArguments, readPngRgb, runHeadless,
  serve, waitForPage,
} from "./PageDriver.mjs";

const options = parseArguments(process.argv.slice(2));
for (const required of ["site", "quarnel", "script", "work"]) {
  if (!options[required]) {
    console.error(`browser-test: --${required} is missing`);
    process.exit(2);
  }
}
if (!isWebBuild(options.site)) {
  console.log(`browser-test: skipped, no web build in ${options.site} (make web makes it)`);
  process.exit(77);
}
mkdirSync(options.work, { recursive: true });
const demoLevel = join(options.site, "Map.dat");

// Where two RGB pictures differ: the count of differing pixels and the first one.
function difference(a, b) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < WIDTH * HEIGHT; ++i) {
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  return { count, first: first < 0 ? null : { x: first % WIDTH, y: Math.floor(first / WIDTH) } };
}

// The problem lines the native program prints for a level: the engine's ERROR lines and, for a
// level it cannot load, its last line, with the file's name where it names the path.
function nativeProblems(level) {
  const run = runHeadless(options.quarnel, ["--frames", "1", level]);
  const lines = run.stderr.split("\n").map((line) => line.replace(level, basename(level)))
    .filter((line) => line.startsWith("ERROR: ") || line.startsWith("Level could not be loaded: "));
  return { status: run.status, lines };
}

let site;
let browser;
let page;
const consoleLines = [];

before(async () => {
  site = await serve(options.site);
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("pageerror", (error) => consoleLines.push("page error: " + error.message));
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.server.close();
});

describe("the web page", () => {
  // The script the command line names (the hall), and the overlay's, whose statistics text comes
  // from the frame timer on the virtual clock.
  const scripts = [
    { path: options.script, screenshot: options["page-screenshot"] },
    { path: join(options.site, "views", "overlay.txt") },
  ];
  for (const script of scripts) {
    const name = basename(script.path);
    test(`plays the demo's ${name} script with the same frame as the headless program`, async () => {
      const picture = join(options.work, name + "-native.png");
      const stats = join(options.work, name + "-native.jsonl");
      const native = runHeadless(options.quarnel,
        ["--input", script.path, "--screenshot", picture, "--stats", stats, demoLevel]);
      assert.equal(native.status, 0, "headless run failed: " + native.stderr);
      const expected = readPngRgb(picture);
      assert.equal(expected.width, WIDTH);
      assert.equal(expected.height, HEIGHT);

      await page.goto(site.url + "index.html?script=" + encodeURIComponent("views/" + name));
      await waitForPage(page, "s.framesShown >= 1");
      await waitForPage(page, "s.scriptDone");
      const state = await page.evaluate(() => ({
        level: window.quarnelPage.level,
        problems: window.quarnelPage.problems,
        stats: window.quarnelPage.engine.UTF8ToString(window.quarnelPage.engine._quarnel_stats()),
      }));
      assert.equal(state.level, "Map.dat");
      assert.equal(state.problems, "", "the demo level loaded with problems");

      const nativeLines = readFileSync(stats, "utf8").trim().split("\n");
      assert.equal(state.stats, nativeLines[nativeLines.length - 1], "the last frame's statistics differ");
      const shown = await canvasRgb(page);
      const differs = difference(shown, expected.rgb);
      assert.equal(differs.count, 0, `${differs.count} pixels differ, the first at ${JSON.stringify(differs.first)}`);

      if (script.screenshot) {
        // The page's own screenshot button saves the same frame as a PNG.
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
        const saved = join(options.work, name + "-page.png");
        await download.saveAs(saved);
        assert.match(download.suggestedFilename(), /^quarnel-\d{4}\.png$/);
        const button = difference(readPngRgb(saved).rgb, expected.rgb);
        assert.equal(button.count, 0, `the saved screenshot differs in ${button.count} pixels`);
        await page.screenshot({ path: script.screenshot });
      }
    });
  }

  test("takes live keys by their place, mouse look under pointer lock, and lets go on Escape and blur",
    async () => {
      await page.goto(site.url + "index.html");
      await waitForPage(page, "s.framesShown >= 1");
      const camera = async () => JSON.parse(await page.evaluate(() =>
        window.quarnelPage.engine.UTF8ToString(window.quarnelPage.engine._quarnel_stats())));
      const framesLater = async (count) => {
        const now = await page.evaluate(() => window.quarnelPage.framesShown);
        await waitForPage(page, `s.framesShown >= ${now + count}`);
      };
      const start = await camera();

      await page.keyboard.down("KeyW");
      await framesLater(3);
      const walked = await camera();
      assert.notDeepEqual(walked.position, start.position, "W did not walk");
      // Losing the focus releases held keys, as the window does: the camera stops.
      await page.evaluate(() => window.dispatchEvent(new Event("blur")));
      await framesLater(2);
      const stopped = await camera();
      await framesLater(5);
      assert.deepEqual((await camera()).position, stopped.position, "the camera walks on after blur");
      await page.keyboard.up("KeyW");

      // F1 switches the overlay on, which measures the frame rate (0 until its first 10 frames).
      assert.equal(stopped.framesPerSecond, 0);
      await page.keyboard.press("F1");
      await framesLater(12);
      assert.ok((await camera()).framesPerSecond > 0, "F1 did not switch the statistics overlay on");

      await page.click("#picture", { position: { x: 320, y: 200 } });
      // The pointer is locked and the engine told (the change event follows the lock).
      await waitForPage(page, "document.pointerLockElement !== null && s.engine._quarnel_mouse_look() === 1");
      await page.mouse.move(400, 200); // right: turns as D does
      await framesLater(2);
      const looked = await camera();
      assert.notDeepEqual(looked.heading, stopped.heading, "mouse look did not turn the camera");
      await page.keyboard.press("Escape");
      await waitForPage(page, "document.pointerLockElement === null && s.engine._quarnel_mouse_look() === 0");
    });

  // A table of damaged levels made from the demo: one cut short near its end still loads with
  // problems, one cut at a third does not load, one with a wrong header does not load.
  const demo = readFileSync(demoLevel);
  const damaged = [
    { name: "cut-near-end.dat", bytes: demo.subarray(0, Math.floor(demo.length * 0.9)), loads: true, via: "drop" },
    { name: "cut-at-a-third.dat", bytes: demo.subarray(0, Math.floor(demo.length / 3)), loads: false, via: "drop" },
    { name: "bad-header.dat", bytes: Buffer.concat([Buffer.from([0, 0, 0, 7]), demo.subarray(4)]), loads: false,
      via: "button" },
  ];
  for (const level of damaged) {
    test(`shows the problems of a damaged level given by ${level.via} (${level.name})`, async () => {
      const path = join(options.work, level.name);
      writeFileSync(path, level.bytes);
      const native = nativeProblems(path);
      assert.equal(native.status === 0, level.loads, "the native program's verdict: " + native.status);
      if (level.loads) assert.ok(native.lines.length > 0, "the damaged level gave the native program no problem");

      await page.goto(site.url + "index.html");
      await waitForPage(page, "s.framesShown >= 1");
      if (level.via === "drop") {
        // A real drop: a DataTransfer holding the file, dispatched on the page.
        const transfer = await page.evaluateHandle(({ name, base64 }) => {
          const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          const data = new DataTransfer();
          data.items.add(new File([bytes], name, { type: "application/octet-stream" }));
          return data;
        }, { name: level.name, base64: level.bytes.toString("base64") });
        await page.dispatchEvent("body", "dragover", { dataTransfer: transfer });
        await page.dispatchEvent("body", "drop", { dataTransfer: transfer });
      } else {
        const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#open")]);
        await chooser.setFiles(path);
      }
      await waitForPage(page, `s.level === ${JSON.stringify(level.loads ? level.name : "")} && ` +
        `s.problems !== ""`);

      const status = await page.textContent("#status");
      for (const line of native.lines) {
        assert.ok(status.includes(line), `the page does not show "${line}"; it shows:\n${status}`);
      }
      if (level.loads) {
        await waitForPage(page, "s.framesShown >= 2");
      } else {
        // The picture shows the problem instead of staying blank.
        const shown = await canvasRgb(page);
        assert.ok(shown.some((value, i) => value !== shown[i % 3]), "the canvas is blank");
      }
    });
  }
});

process.on("exit", (code) => {
  if (code !== 0) console.log("page console:\n" + consoleLines.join("\n"));
});
