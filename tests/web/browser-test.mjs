// The web page in Debian's headless Chromium against the native program: the page fits its picture
// to three screens (a phone with touch, two desktops) and plays an input script whose frame must
// equal `quarnel --headless` at the same picture size byte for byte, as must every view beside that
// script; its walking speed follows the 10 ms tick at any display refresh; touches walk and turn; a
// damaged level dropped on the page shows the engine's own problem lines, and a missing file or a
// level source says what was asked.
// node browser-test.mjs --site build-web --quarnel build/quarnel --script levels/demo/views/hall.txt
//   --work DIR [--page-screenshots docs]
// The native program plays the site's own Map.dat, the level the page loads.
// Ends with status 77 (skipped) when the site folder holds no web build.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { basename, dirname, join } from "node:path";
import {
  canvasRgb, isWebBuild, launchBrowser, parseArguments, readPngRgb, runHeadless, serve, waitForPage,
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

// Where two RGB pictures of the same size differ: the count of differing pixels and the first one.
function difference(a, b, width) {
  assert.equal(a.length, b.length, "the pictures differ in size");
  let count = 0;
  let first = -1;
  for (let i = 0; i < a.length / 3; ++i) {
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  return { count, first: first < 0 ? null : { x: first % width, y: Math.floor(first / width) } };
}

// The problem lines the native program prints for a level: the engine's ERROR lines and, for a
// level it cannot load, its last line, with the file's name where it names the path.
function nativeProblems(level) {
  const run = runHeadless(options.quarnel, ["--frames", "1", level]);
  const lines = run.stderr.split("\n").map((line) => line.replace(level, basename(level)))
    .filter((line) => line.startsWith("ERROR: ") || line.startsWith("Level could not be loaded: "));
  return { status: run.status, lines };
}

// The last frame's statistics of the page (the headless mode's --stats line), parsed.
async function camera(page) {
  return JSON.parse(await page.evaluate(() =>
    window.quarnelPage.engine.UTF8ToString(window.quarnelPage.engine._quarnel_stats())));
}

async function framesLater(page, count) {
  const now = await page.evaluate(() => window.quarnelPage.framesShown);
  await waitForPage(page, `s.framesShown >= ${now + count}`);
}

// A drag of one finger through the browser's own touch input: from the first point through the rest.
async function touchDrag(page, points, { hold } = {}) {
  const session = await page.context().newCDPSession(page);
  const [first, ...rest] = points;
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...first, id: 1 }] });
  for (const point of rest) {
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ ...point, id: 1 }] });
  }
  if (hold) await hold();
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
}

// Two fingers through the browser's own touch input, moving apart from (x, y) as in a pinch to zoom.
async function pinch(page, x, y) {
  const session = await page.context().newCDPSession(page);
  const fingers = (apart) => [{ x: x - apart, y, id: 1 }, { x: x + apart, y, id: 2 }];
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(20) });
  for (let apart = 28; apart <= 100; apart += 8) {
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(apart) });
  }
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
}

// A level file dropped on the page: a DataTransfer holding it, dispatched as a real drop.
async function dropFile(page, name, bytes) {
  const transfer = await page.evaluateHandle(({ name, base64 }) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name,
      { type: "application/octet-stream" }));
    return data;
  }, { name, base64: Buffer.from(bytes).toString("base64") });
  await page.dispatchEvent("body", "dragover", { dataTransfer: transfer });
  await page.dispatchEvent("body", "drop", { dataTransfer: transfer });
}

let site;
let browser;
const consoleLines = [];
const contexts = [];

// A fresh page in its own browser context: viewport width x height (CSS pixels of ratio device
// pixels each), touch on a touch screen, a phone's zooming viewport when mobile, and with paced set the test hands the page its display refreshes (window.quarnelRefreshAt(ms)).
async function openPage(url, { width = 1280, height = 800, touch = false, ratio = 1, mobile = false, paced = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, deviceScaleFactor: ratio,
    isMobile: mobile });
  contexts.push(context);
  if (paced) {
    await context.addInitScript(() => {
      let waiting = [];
      window.quarnelTestRefresh = (callback) => waiting.push(callback);
      window.quarnelRefreshesWaiting = () => waiting.length;
      window.quarnelRefreshAt = (time) => {
        const now = waiting;
        waiting = [];
        for (const callback of now) callback(time);
      };
    });
  }
  const page = await context.newPage();
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("pageerror", (error) => consoleLines.push("page error: " + error.message));
  await page.goto(site.url + url);
  return page;
}

before(async () => {
  site = await serve(options.site);
  browser = await launchBrowser();
});

after(async () => {
  for (const context of contexts) await context.close();
  if (browser) await browser.close();
  if (site) site.server.close();
});

describe("the web page", () => {
  // Each screen: its viewport, and how the picture must fit it (a whole scale of the 640 x 400
  // picture, or a smaller picture rendered at its own size where 640 x 400 does not fit).
  const screens = [
    { name: "phone", width: 390, height: 844, touch: true, scale: "native" },
    { name: "phone of 3 device pixels a pixel", width: 390, height: 844, touch: true, ratio: 3, scale: "native" },
    { name: "laptop", width: 1280, height: 800, touch: false, scale: 1 },
    { name: "desktop", width: 1920, height: 1080, touch: false, scale: 2 },
  ];
  for (const screen of screens) {
    const size = `${screen.width}x${screen.height}`;
    test(`fits the picture to a ${screen.name} screen of ${size} and plays the hall script as the headless program`,
      async () => {
        const page = await openPage("index.html?script=" + encodeURIComponent("views/" + basename(options.script)),
          screen);
        await waitForPage(page, "s.scriptDone");
        const shown = await page.evaluate(() => {
          const canvas = document.getElementById("picture");
          const box = canvas.getBoundingClientRect();
          const stage = document.getElementById("stage");
          return {
            width: canvas.width, height: canvas.height, ratio: window.devicePixelRatio,
            box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
            room: { width: stage.clientWidth, height: stage.clientHeight },
            level: window.quarnelPage.level, problems: window.quarnelPage.problems, touch: window.quarnelPage.touch,
          };
        });
        assert.equal(shown.level, "Map.dat");
        assert.equal(shown.problems, "", "the demo level loaded with problems");
        assert.equal(shown.touch, screen.touch, "the touch controls show only on a touch screen");
        // Wholly inside the viewport, with square pixels at a whole scale.
        assert.ok(shown.box.left >= 0 && shown.box.top >= 0 && shown.box.right <= screen.width &&
          shown.box.bottom <= screen.height, "the canvas leaves the viewport: " + JSON.stringify(shown.box));
        const scale = (shown.box.width * shown.ratio) / shown.width;
        assert.equal(scale, (shown.box.height * shown.ratio) / shown.height, "the pixels are not square");
        assert.ok(Number.isInteger(scale), `scale ${scale} is not whole`);
        const room = { width: shown.room.width * shown.ratio, height: shown.room.height * shown.ratio };
        if (screen.scale === "native") {
          // 640 x 400 does not fit at a CSS pixel (whole device pixels) each: the largest 16:10
          // picture that does.
          const least = Math.max(1, Math.floor(shown.ratio));
          assert.ok(640 * least > room.width || 400 * least > room.height);
          assert.equal(scale, least);
          assert.equal(shown.width % 4, 0);
          assert.equal(shown.width * 10, shown.height * 16, "the picture is not 16:10");
          assert.ok((shown.width + 8) * least > room.width || (((shown.width + 8) * 10) / 16) * least > room.height,
            `a ${shown.width + 8} wide picture would fit too`);
          assert.ok(shown.box.width >= screen.width - 16, "the picture does not use the screen's width");
        } else {
          assert.deepEqual([shown.width, shown.height], [640, 400]);
          assert.equal(scale, screen.scale);
          assert.ok((scale + 1) * 640 > room.width || (scale + 1) * 400 > room.height, "a larger scale fits");
        }

        const pictureSize = `${shown.width}x${shown.height}`;
        const picture = join(options.work, `hall-${pictureSize}-native.png`);
        const stats = join(options.work, `hall-${pictureSize}-native.jsonl`);
        const native = runHeadless(options.quarnel, ["--input", options.script, "--size", pictureSize,
          "--screenshot", picture, "--stats", stats, demoLevel]);
        assert.equal(native.status, 0, "headless run failed: " + native.stderr);
        const expected = readPngRgb(picture);
        assert.deepEqual([expected.width, expected.height], [shown.width, shown.height]);
        const nativeLines = readFileSync(stats, "utf8").trim().split("\n");
        const pageStats = await page.evaluate(() =>
          window.quarnelPage.engine.UTF8ToString(window.quarnelPage.engine._quarnel_stats()));
        assert.equal(pageStats, nativeLines[nativeLines.length - 1], "the last frame's statistics differ");
        const differs = difference(await canvasRgb(page), expected.rgb, shown.width);
        assert.equal(differs.count, 0, `${differs.count} pixels differ, the first at ${JSON.stringify(differs.first)}`);

        // The page as a visitor sees it, before the button below takes the focus.
        if (options["page-screenshots"] && shown.ratio === 1) {
          await page.screenshot({ path: join(options["page-screenshots"], `web-${size}.png`) });
        }
        // The page's own screenshot button saves the same frame as a PNG.
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
        const saved = join(options.work, `hall-${pictureSize}-page.png`);
        await download.saveAs(saved);
        assert.match(download.suggestedFilename(), /^quarnel-\d{4}\.png$/);
        const button = difference(readPngRgb(saved).rgb, expected.rgb, shown.width);
        assert.equal(button.count, 0, `the saved screenshot differs in ${button.count} pixels`);
      });
  }

  // Every view beside the hall script in the sources (the overlay's among them, whose statistics
  // come from the virtual clock), played from the page's copies at 640 x 400: the page's own span
  // kernel against the native program's.
  const viewFolder = dirname(options.script);
  const views = readdirSync(viewFolder).filter((name) => name.endsWith(".txt")).sort();
  for (const view of views) {
    test(`plays the ${view} script as the headless program`, async () => {
      const picture = join(options.work, view.replace(/\.txt$/, "-native.png"));
      const native = runHeadless(options.quarnel, ["--input", join(viewFolder, view), "--screenshot", picture, demoLevel]);
      assert.equal(native.status, 0, "headless run failed: " + native.stderr);
      const page = await openPage("index.html?script=views/" + view);
      await waitForPage(page, "s.scriptDone");
      const differs = difference(await canvasRgb(page), readPngRgb(picture).rgb, 640);
      assert.equal(differs.count, 0, `${differs.count} pixels differ, the first at ${JSON.stringify(differs.first)}`);
    });
  }

  // The page's refreshes come from the test at each rate: a quarter of a second of W must walk 25
  // ticks of 20 units at every rate, 2,000 units a second as in the window (at 20 Hz five ticks a
  // refresh, as many as the window catches up at once), and draw only the step each refresh shows.
  test("walks 2,000 units a second at any display refresh rate", async () => {
    const walked = {};
    for (const rate of [20, 60, 100, 144, 240]) {
      const page = await openPage("index.html", { paced: true });
      await waitForPage(page, "s.playing && window.quarnelRefreshesWaiting() > 0");
      const refresh = (time) => page.evaluate((at) => window.quarnelRefreshAt(at), time);
      await refresh(0);
      const start = await camera(page);
      const drawnBefore = await page.evaluate(() => window.quarnelPage.framesDrawn);
      await page.keyboard.down("KeyW");
      const refreshes = rate / 4;
      for (let k = 1; k <= refreshes; ++k) await refresh((k * 1000) / rate);
      const end = await camera(page);
      await page.keyboard.up("KeyW");
      walked[rate] = {
        frames: end.frame - start.frame,
        drawn: (await page.evaluate(() => window.quarnelPage.framesDrawn)) - drawnBefore,
        distance: Math.hypot(end.position[0] - start.position[0], end.position[2] - start.position[2]),
      };
    }
    for (const [rate, { frames, drawn, distance }] of Object.entries(walked)) {
      assert.equal(frames, 25, `at ${rate} Hz a quarter of a second rendered ${frames} frames`);
      assert.ok(Math.abs(distance - 500) < 0.01, `at ${rate} Hz a quarter of a second walked ${distance} units`);
      // One drawing a refresh that has a tick: every refresh below 100 Hz, 25 above it.
      assert.equal(drawn, Math.min(rate / 4, 25), `at ${rate} Hz a quarter of a second drew ${drawn} frames`);
    }
  });

  test("walks by the left stick as W does and turns by a drag on the right as the mouse does", async () => {
    const phone = { width: 390, height: 844, touch: true };
    const page = await openPage("index.html", phone);
    await waitForPage(page, "s.framesShown >= 1");
    const stage = await page.evaluate(() => {
      const box = document.getElementById("stage").getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height };
    });
    const below = stage.top + stage.height - 100; // on the stage, under the picture
    const start = await camera(page);
    let walking;
    await touchDrag(page, [{ x: stage.left + 80, y: below }, { x: stage.left + 80, y: below - 60 }], {
      hold: async () => {
        await framesLater(page, 5);
        walking = await camera(page);
      },
    });
    const moved = [walking.position[0] - start.position[0], walking.position[2] - start.position[2]];
    const length = Math.hypot(moved[0], moved[1]);
    assert.ok(length >= 20 * 4, `the stick walked ${length} units in 5 frames`);
    assert.ok((moved[0] * start.heading[0] + moved[1] * start.heading[2]) / length > 0.999,
      "the stick did not walk straight ahead");
    assert.deepEqual(walking.heading, start.heading, "the stick turned the camera");
    // Letting go stops the camera.
    await framesLater(page, 2);
    const stopped = await camera(page);
    await framesLater(page, 5);
    assert.deepEqual((await camera(page)).position, stopped.position, "the camera walks on after the stick is let go");

    // The same turn and tilt by touch on one fresh page and by the mouse on another.
    const turned = {};
    for (const by of ["touch", "mouse"]) {
      const fresh = await openPage("index.html", phone);
      await waitForPage(fresh, "s.framesShown >= 1");
      const x = stage.left + stage.width * 0.75;
      if (by === "touch") {
        await touchDrag(fresh, [{ x, y: below }, { x: x + 40, y: below - 20 }], {
          hold: () => framesLater(fresh, 2),
        });
      } else {
        await fresh.mouse.click(stage.left + stage.width / 2, stage.top + stage.height / 2);
        await waitForPage(fresh, "document.pointerLockElement !== null && s.engine._quarnel_mouse_look() === 1");
        await fresh.mouse.move(stage.left + stage.width / 2 + 40, stage.top + stage.height / 2 - 20);
        await framesLater(fresh, 2);
      }
      const after = await camera(fresh);
      turned[by] = { heading: after.heading, viewDirection: after.viewDirection };
      assert.notDeepEqual(after.heading, start.heading, `the ${by} did not turn the camera`);
    }
    assert.deepEqual(turned.touch, turned.mouse, "a touch drag turns unlike the same mouse movement");
  });

  // On a phone's zooming viewport, pinches and swipes anywhere on the page neither zoom nor scroll it
  // while a level plays (without that, the same pinch zooms the page two to five times).
  test("neither zooms nor scrolls under a phone's pinches and swipes while it plays, but its controls list scrolls", async () => {
    const page = await openPage("index.html", { width: 390, height: 844, touch: true, mobile: true });
    await waitForPage(page, "s.framesShown >= 1");
    const view = () => page.evaluate(() => ({ scale: visualViewport.scale, top: visualViewport.pageTop, left: visualViewport.pageLeft }));
    const still = { scale: 1, top: 0, left: 0 };
    for (const [place, y] of [["the heading", 40], ["the picture", 500]]) {
      await pinch(page, 195, y);
      await page.waitForTimeout(200); // a zoom, when there is one, settles at once; nothing else is timed
      assert.deepEqual(await view(), still, `a pinch on ${place} zoomed or moved the page`);
      await touchDrag(page, [{ x: 195, y: y + 100 }, { x: 195, y: y + 50 }, { x: 195, y }]);
      await page.waitForTimeout(200);
      assert.deepEqual(await view(), still, `a swipe on ${place} scrolled the page`);
    }
    // Turned on a small phone, the unfolded controls list is taller than its box: a swipe scrolls
    // the list alone.
    await page.setViewportSize({ width: 740, height: 300 });
    await page.click("#controls summary");
    const list = await page.evaluate(() => {
      const box = document.querySelector("#controls ul").getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    assert.ok(await page.evaluate(() => {
      const ul = document.querySelector("#controls ul");
      return ul.scrollHeight > ul.clientHeight;
    }), "the list fits its box; nothing to scroll");
    await touchDrag(page, [{ x: list.x, y: list.y + 30 }, { x: list.x, y: list.y }, { x: list.x, y: list.y - 30 }]);
    await page.waitForTimeout(200);
    assert.ok(await page.evaluate(() => document.querySelector("#controls ul").scrollTop > 0), "the list did not scroll");
    assert.deepEqual(await view(), still, "a swipe on the list scrolled or zoomed the page");
  });

  test("takes live keys by their place, mouse look under pointer lock, and lets go on Escape and blur",
    async () => {
      const page = await openPage("index.html");
      await waitForPage(page, "s.framesShown >= 1");
      const start = await camera(page);

      await page.keyboard.down("KeyW");
      await framesLater(page, 3);
      const walked = await camera(page);
      assert.notDeepEqual(walked.position, start.position, "W did not walk");
      // Losing the focus releases held keys, as the window does: the camera stops.
      await page.evaluate(() => window.dispatchEvent(new Event("blur")));
      await framesLater(page, 2);
      const stopped = await camera(page);
      await framesLater(page, 5);
      assert.deepEqual((await camera(page)).position, stopped.position, "the camera walks on after blur");
      await page.keyboard.up("KeyW");

      // The statistics show only when asked: F1 switches the overlay and the panel on, which
      // measures the frame rate (0 until its first 10 frames); the button switches both off.
      assert.equal(stopped.framesPerSecond, 0);
      assert.ok(await page.isHidden("#stats"), "the statistics show before F1");
      await page.keyboard.press("F1");
      await framesLater(page, 12);
      assert.ok((await camera(page)).framesPerSecond > 0, "F1 did not switch the statistics overlay on");
      await waitForPage(page, "/position/.test(document.getElementById('stats').textContent)");
      assert.ok(await page.isVisible("#stats"), "F1 did not show the statistics");
      await page.click("#statistics");
      assert.ok(await page.isHidden("#stats"), "the button did not hide the statistics");

      await page.click("#picture", { position: { x: 320, y: 200 } });
      // The pointer is locked and the engine told (the change event follows the lock).
      await waitForPage(page, "document.pointerLockElement !== null && s.engine._quarnel_mouse_look() === 1");
      const before = await camera(page);
      await page.mouse.move(400, 200); // right: turns as D does
      await framesLater(page, 2);
      assert.notDeepEqual((await camera(page)).heading, before.heading, "mouse look did not turn the camera");
      await page.keyboard.press("Escape");
      await waitForPage(page, "document.pointerLockElement === null && s.engine._quarnel_mouse_look() === 0");
    });

  // The settings panel's values are kept in local storage across a reload and applied to the engine;
  // a damaged stored value keeps its default (the rest are taken) and is left stored as it was.
  test("keeps the settings panel's values across a reload, and the default for a damaged stored value",
    async () => {
      const page = await openPage("index.html");
      await waitForPage(page, "s.framesShown >= 1");
      await page.click("#settings-button");
      await page.fill("#set-sensitivity", "1.5");
      await page.dispatchEvent("#set-sensitivity", "change");
      await page.check("#set-invertMouse");
      await page.uncheck("#set-ambient");
      await page.fill("#set-brightnessStep", "2");
      await page.dispatchEvent("#set-brightnessStep", "change");
      await page.focus("#picture");
      await page.keyboard.press("F4"); // a key's change is kept as well
      const wanted = { sensitivity: 1.5, invertMouse: true, overlay: false, ambient: false, directional: true,
        lightMaps: false, brightnessStep: 2 };
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("quarnel.settings"))), wanted);
      await page.reload();
      await waitForPage(page, "s.framesShown >= 1");
      assert.deepEqual(await page.evaluate(() => window.quarnelPage.settings), wanted);
      const shown = await page.evaluate(() => ({
        sensitivity: document.getElementById("set-sensitivity").value,
        invert: document.getElementById("set-invertMouse").checked,
        ambient: document.getElementById("set-ambient").checked,
        lightMaps: document.getElementById("set-lightMaps").checked,
        brightness: document.getElementById("set-brightnessStep").value,
      }));
      assert.deepEqual(shown, { sensitivity: "1.5", invert: true, ambient: false, lightMaps: false, brightness: "2" });
      // Only directional light is on (4), and the picture is two steps brighter.
      assert.equal(await page.evaluate(() => window.quarnelPage.engine._quarnel_switches()), 4);
      assert.equal(await page.evaluate(() => window.quarnelPage.engine._quarnel_brightness_step()), 2);

      const damaged = [
        { stored: '{"sensitivity":"fast","brightnessStep":9,"invertMouse":true,"overlay":1}',
          settings: { ...wanted, sensitivity: 0.5, invertMouse: true, overlay: false, ambient: true, lightMaps: true,
            brightnessStep: 0 }, warnings: ["sensitivity", "brightnessStep", "overlay"] },
        { stored: '{"sensitivity":0,"ambient":false', settings: { ...wanted, sensitivity: 0.5, invertMouse: false,
          ambient: true, lightMaps: true, brightnessStep: 0 }, warnings: ["cannot be read"] },
        { stored: '{"sensitivity":10.5,"ambient":false}', settings: { ...wanted, sensitivity: 0.5,
          invertMouse: false, ambient: false, lightMaps: true, brightnessStep: 0 }, warnings: ["sensitivity"] },
      ];
      for (const { stored, settings, warnings } of damaged) {
        await page.evaluate((text) => localStorage.setItem("quarnel.settings", text), stored);
        const seen = consoleLines.length;
        await page.reload();
        await waitForPage(page, "s.framesShown >= 1");
        assert.deepEqual(await page.evaluate(() => window.quarnelPage.settings), settings, stored);
        const said = consoleLines.slice(seen).filter((line) => /stored setting/.test(line)).join("\n");
        for (const warning of warnings) assert.match(said, new RegExp(warning), `no warning on ${warning} for ${stored}`);
        assert.equal(await page.evaluate(() => localStorage.getItem("quarnel.settings")), stored,
          "the damaged settings were overwritten before the visitor changed anything");
      }
      // The visitor's first change writes them whole and sound.
      await page.click("#settings-button");
      await page.check("#set-invertMouse");
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("quarnel.settings"))),
        { ...damaged[2].settings, invertMouse: true });
    });

  // The look's turn per pixel follows the sensitivity and its tilt the inversion, for the mouse under
  // pointer lock and the touch drag alike (they take the same path).
  test("turns twice as far per pixel at a sensitivity of 1.0 as at 0.5, and inverts the tilt", async () => {
    const angles = (view) => ({ yaw: Math.atan2(view.heading[0], view.heading[2]), pitch: Math.asin(view.viewDirection[1]) });
    const turns = {};
    for (const setting of [{ sensitivity: 0.5, invertMouse: false }, { sensitivity: 1.0, invertMouse: false },
      { sensitivity: 0.5, invertMouse: true }]) {
      const name = JSON.stringify(setting);
      const page = await openPage("index.html");
      await page.evaluate((text) => localStorage.setItem("quarnel.settings", text), name);
      await page.reload();
      await waitForPage(page, "s.framesShown >= 1");
      const box = await page.evaluate(() => {
        const r = document.getElementById("picture").getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      });
      await page.mouse.click(box.x, box.y);
      await waitForPage(page, "document.pointerLockElement !== null && s.engine._quarnel_mouse_look() === 1");
      const before = angles(await camera(page));
      await page.mouse.move(box.x + 30, box.y - 16);
      await framesLater(page, 2);
      const after = angles(await camera(page));
      turns[name] = { yaw: after.yaw - before.yaw, pitch: after.pitch - before.pitch };
      assert.ok(Math.abs(turns[name].yaw) > 0.05 && Math.abs(turns[name].pitch) > 0.02, `${name} did not turn: ` +
        JSON.stringify(turns[name]));
    }
    const [half, whole, inverted] = Object.values(turns);
    const degrees = (radians) => radians * 180 / Math.PI;
    assert.ok(Math.abs(degrees(half.yaw)) > 14.9 && Math.abs(degrees(half.yaw)) < 15.1,
      `0.5 degrees a pixel turned 30 pixels by ${degrees(half.yaw)} degrees`);
    assert.ok(Math.abs(whole.yaw / half.yaw - 2) < 0.01, `1.0 turned ${whole.yaw / half.yaw} times as far as 0.5`);
    assert.ok(Math.abs(whole.pitch / half.pitch - 2) < 0.01, `1.0 tilted ${whole.pitch / half.pitch} times as far as 0.5`);
    assert.ok(Math.abs(inverted.pitch + half.pitch) < 1e-4, "inversion did not flip the tilt");
    assert.ok(Math.abs(inverted.yaw - half.yaw) < 1e-4, "inversion changed the turn");
  });

  // The turn comes a third of the way through the hall script, on refreshes the test hands the page:
  // the last frame must still equal the headless program's at the new size, run at it from the start.
  test("fits the picture again when the phone turns, and draws at the new size as the headless program",
    async () => {
      const page = await openPage("index.html?script=" + encodeURIComponent("views/" + basename(options.script)),
        { width: 390, height: 844, touch: true, paced: true });
      await waitForPage(page, "s.playing && window.quarnelRefreshesWaiting() > 0");
      const picture = () => page.evaluate(() => {
        const canvas = document.getElementById("picture");
        const box = canvas.getBoundingClientRect();
        const engine = window.quarnelPage.engine;
        const stick = document.getElementById("stick").getBoundingClientRect();
        return { size: [canvas.width, canvas.height], engine: [engine._quarnel_picture_width(), engine._quarnel_picture_height()],
          box: [box.left, box.top, box.right, box.bottom], frames: engine._quarnel_frames_rendered(),
          stick: [stick.left, stick.top, stick.right, stick.bottom] };
      });
      let time = 0;
      const refresh = () => page.evaluate((at) => window.quarnelRefreshAt(at), (time += 50)); // 5 ticks each
      const upright = await picture();
      for (const [width, height] of [[844, 390], [390, 844], [844, 390]]) {
        for (let i = 0; i < 5; ++i) await refresh();
        await page.setViewportSize({ width, height });
        // Fitted once the canvas has the size for the turned screen (the upright one, or another).
        await waitForPage(page, `(document.getElementById("picture").width === ${upright.size[0]}) === ${width < height}`);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done()))); // the layout settled
        const shown = await picture();
        assert.deepEqual(shown.engine, shown.size, "the engine renders another size than the canvas has");
        assert.ok(shown.box[0] >= 0 && shown.box[1] >= 0 && shown.box[2] <= width && shown.box[3] <= height,
          `at ${width} x ${height} the canvas leaves the viewport: ${shown.box}`);
        if (width < height) assert.deepEqual(shown.size, upright.size, "the picture did not come back to its upright size");
        assert.ok(shown.stick[0] >= 0 && shown.stick[1] >= 0 && shown.stick[2] <= width && shown.stick[3] <= height,
          `at ${width} x ${height} the stick leaves the viewport: ${shown.stick}`);
      }
      while (!(await page.evaluate(() => window.quarnelPage.scriptDone))) await refresh();
      const turned = await picture();
      assert.ok(turned.frames > 0);
      const pictureSize = turned.size.join("x");
      const native = join(options.work, `hall-${pictureSize}-turned-native.png`);
      const run = runHeadless(options.quarnel, ["--input", options.script, "--size", pictureSize,
        "--screenshot", native, demoLevel]);
      assert.equal(run.status, 0, "headless run failed: " + run.stderr);
      const differs = difference(await canvasRgb(page), readPngRgb(native).rgb, turned.size[0]);
      assert.equal(differs.count, 0, `${differs.count} pixels differ, the first at ${JSON.stringify(differs.first)}`);
    });

  test("fills the screen by the button and by a double-click, fitting the picture again, or else the page",
    async () => {
    const page = await openPage("index.html");
    await waitForPage(page, "s.framesShown >= 1");
    assert.equal(await page.evaluate(() => window.quarnelPage.scale), 1);
    for (const how of ["button", "double-click"]) {
      if (how === "button") await page.click("#fullscreen");
      else await page.dblclick("#picture");
      await waitForPage(page, "document.fullscreenElement === document.getElementById('stage') && s.scale === 2");
      await page.waitForTimeout(300); // a pointer lock its clicks asked for would have come by now
      assert.equal(await page.evaluate(() => document.pointerLockElement), null, `${how}: the mouse stays captured`);
      const box = await page.evaluate(() => document.getElementById("picture").getBoundingClientRect().toJSON());
      assert.deepEqual([box.width, box.height], [1280, 800], "the picture does not fill the screen");
      await page.evaluate(() => document.exitFullscreen());
      await waitForPage(page, "document.fullscreenElement === null && s.scale === 1");
    }
    // A browser without fullscreen for the stage (a phone's Safari): the stage fills the page.
    await page.evaluate(() => {
      Element.prototype.requestFullscreen = () => Promise.reject(new TypeError("not supported"));
    });
    await page.click("#fullscreen");
    await waitForPage(page, "document.documentElement.classList.contains('filled') && s.scale === 2");
    const filled = await page.evaluate(() => document.getElementById("picture").getBoundingClientRect().toJSON());
    assert.deepEqual([filled.x, filled.y, filled.width, filled.height], [0, 0, 1280, 800]);
    // It covers the page's buttons: its own button leaves, and so does Escape.
    for (const leave of ["button", "Escape"]) {
      if (leave === "button") await page.click("#leave");
      else await page.keyboard.press("Escape");
      await waitForPage(page, "!document.documentElement.classList.contains('filled') && s.scale === 1");
      assert.ok(await page.isHidden("#leave"));
      if (leave === "button") await page.click("#fullscreen");
    }
  });

  // What the page says when what was asked for is not there: the URL and the server's answer.
  const missing = [
    { url: "index.html?script=views/nothing.txt", says: "The input script views/nothing.txt could not be fetched: HTTP 404",
      plays: true },
    { url: "index.html?level=nothing.dat", says: "The level nothing.dat could not be fetched: HTTP 404", plays: false },
  ];
  for (const asked of missing) {
    test(`names what it could not fetch (${asked.url})`, async () => {
      const page = await openPage(asked.url);
      await waitForPage(page, "/could not be fetched/.test(document.getElementById('status').textContent)");
      assert.ok((await page.textContent("#status")).includes(asked.says), await page.textContent("#status"));
      if (asked.plays) await waitForPage(page, "s.playing && !s.scripted && s.framesShown >= 1");
      else assert.equal(await page.evaluate(() => window.quarnelPage.playing), false);
    });
  }

  test("says how to compile a level source dropped on it, and plays on", async () => {
    const page = await openPage("index.html");
    await waitForPage(page, "s.framesShown >= 1");
    await dropFile(page, "my hall.toml", Buffer.from("[camera]\nposition = [0, 0, 0]\n"));
    await waitForPage(page, "/quarnel-mapc/.test(document.getElementById('status').textContent)");
    const status = await page.textContent("#status");
    assert.ok(status.includes("compiled level files"), status);
    assert.ok(status.includes("quarnel-mapc 'my hall.toml' -o 'my hall.dat'"), status);
    assert.equal(await page.evaluate(() => window.quarnelPage.level), "Map.dat", "the demo stopped playing");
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

      const page = await openPage("index.html");
      await waitForPage(page, "s.framesShown >= 1");
      await page.keyboard.press("F1"); // statistics on: a failed load must not leave them showing
      await waitForPage(page, "!document.getElementById('stats').hidden");
      if (level.via === "drop") {
        await dropFile(page, level.name, level.bytes);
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
      // Told once, in words: no reader's bare exception line, the verdict once.
      assert.ok(!/std::\S+ Exception/.test(status), "the page shows a bare exception line:\n" + status);
      assert.ok((status.match(/could not be loaded/g) || []).length <= 1, "the verdict is told more than once");
      // The overlay is a kept setting: a level that loads shows it again, one that does not hides it.
      assert.equal(await page.isHidden("#stats"), !level.loads,
        level.loads ? "the kept statistics overlay is off on the new level" : "the last level's statistics still show");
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
