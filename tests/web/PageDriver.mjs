// What the browser test and the page's benchmark share: a static server for the web build on
// localhost, Debian's Chromium (found on PATH) driven by playwright-core, the native program run
// headless, and reading of the pixels on both sides.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { delimiter, extname, join, normalize, resolve, sep } from "node:path";
import { inflateSync } from "node:zlib";

export const WIDTH = 640;
export const HEIGHT = 400;

// --name value pairs of the command line.
export function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; ++i) {
    if (!argv[i].startsWith("--")) throw new Error("unexpected argument " + argv[i]);
    const name = argv[i].slice(2);
    const value = i + 1 < argv.length && !argv[i + 1].startsWith("--") ? argv[++i] : "yes";
    options[name] = value;
  }
  return options;
}

// Whether the folder holds a made web build.
export function isWebBuild(site) {
  return ["index.html", "quarnel-page.js", "quarnel.js", "quarnel.wasm", "Map.dat"].every((file) =>
    existsSync(join(site, file)));
}

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".dat": "application/octet-stream",
};

// Serves the folder on 127.0.0.1 at a free port, as `python3 -m http.server` would. With isolated,
// every reply carries the headers that make the page cross-origin isolated, where the browser
// gives performance.now() in microseconds instead of tenths of a millisecond.
export async function serve(site, { isolated = false } = {}) {
  const root = resolve(site);
  const isolation = isolated ? { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" } : {};
  const server = createServer((request, response) => {
    const path = normalize(join(root, decodeURIComponent(new URL(request.url, "http://x").pathname)));
    const file = path.endsWith(sep) ? join(path, "index.html") : path;
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": contentTypes[extname(file)] || "application/octet-stream", ...isolation });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The browser: QUARNEL_CHROMIUM if set, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.QUARNEL_CHROMIUM) return process.env.QUARNEL_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH (set QUARNEL_CHROMIUM to the browser)");
}

// Headless Chromium without its background connections (this machine has no network but the
// page's own server). Playwright adds --no-sandbox itself.
export async function launchBrowser() {
  const { chromium } = await import("playwright-core");
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

// The native program headless; its standard error and status.
export function runHeadless(quarnel, args) {
  const run = spawnSync(quarnel, ["--headless", ...args], { encoding: "utf8" });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// An 8-bit RGB or RGBA PNG as 640 x 400 RGB bytes.
export function readPngRgb(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error(path + ": not an 8-bit RGB(A) PNG without interlacing");
      }
      colourType = body[9];
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const rowBytes = width * channels;
  const rows = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    const line = raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1));
    for (let x = 0; x < rowBytes; ++x) {
      const left = x >= channels ? rows[y * rowBytes + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * rowBytes + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[(y - 1) * rowBytes + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * rowBytes + x] = (line[x] + predictor) & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgb[i * 3] = rows[j];
    rgb[i * 3 + 1] = rows[j + 1];
    rgb[i * 3 + 2] = rows[j + 2];
  }
  return { width, height, rgb };
}

// The page's canvas as RGB bytes.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("picture");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 4) {
      text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

// Waits until the page's state satisfies the test (a function of window.quarnelPage, as text).
export async function waitForPage(page, condition, timeout = 30000) {
  await page.waitForFunction(`(() => { const s = window.quarnelPage; return !!s && (${condition}); })()`,
    null, { timeout, polling: 50 });
}
