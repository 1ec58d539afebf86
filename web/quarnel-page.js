// The page's host: loads the engine module and a level, paces frames on the window's 10 ms tick,
// turns keys and pointer-locked mouse movement into the engine's input and shows each frame.
// Query parameters: level=URL (default Map.dat), script=URL (play an input script on the
// headless mode's virtual clock instead of live input), bench (time the built-in camera path).
"use strict";

(() => {
  const WIDTH = 640;
  const HEIGHT = 400;
  const TICK_MS = 10; // the window's frame tick: at most one frame per tick

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d");
  const image = context.createImageData(WIDTH, HEIGHT);
  const statusLine = document.getElementById("status");
  const statsLine = document.getElementById("stats");
  const fileInput = document.getElementById("file");

  // What the page is doing, also read by the browser test.
  const state = {
    engine: null,
    level: "",       // name of the level playing, "" when none
    playing: false,  // a level is loaded
    scripted: false, // a script plays instead of live input
    scriptDone: false,
    framesShown: 0,
    frameMs: [],     // render times of the last frames, for the statistics line
    bench: null,     // the benchmark's figures once it has run
    problems: "",    // the engine's error lines of the last load
    loadMs: 0,       // time the last load and light-map bake took
  };
  window.quarnelPage = state;

  // KeyboardEvent.code to the engine's virtual-key codes: the same physical keys as the window's
  // scancode table (letters and digits as their characters, the classic desktop codes for the rest).
  const namedKeys = {
    Escape: 0x1b, Backspace: 0x08, Tab: 0x09, Enter: 0x0d, NumpadEnter: 0x0d,
    ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
    AltLeft: 0x12, AltRight: 0x12, Pause: 0x13, Space: 0x20, PageUp: 0x21, PageDown: 0x22,
    End: 0x23, Home: 0x24, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28,
    Insert: 0x2d, Delete: 0x2e,
  };
  function virtualKey(code) {
    let match = /^Key([A-Z])$/.exec(code);
    if (match) return match[1].charCodeAt(0);
    match = /^Digit([0-9])$/.exec(code);
    if (match) return match[1].charCodeAt(0);
    match = /^F([0-9]{1,2})$/.exec(code);
    if (match && +match[1] >= 1 && +match[1] <= 12) return 0x70 + (+match[1] - 1);
    return namedKeys[code] || 0;
  }
  const ESCAPE = 0x1b;
  // Keys whose browser meaning the page takes over (scrolling, help, find, caret browsing...);
  // F5, F11 and F12 keep reloading, fullscreen and the developer tools.
  const ownedKeys = new Set([0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x20,
    0x70, 0x71, 0x72, 0x73, 0x75, 0x76, 0x77, 0x78, 0x79]);

  function setStatus(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle("problem", !!problem);
  }

  // Integer scale with square pixels: whole device pixels per picture pixel.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = canvas.parentElement.getBoundingClientRect();
    const width = Math.max(room.width, 1) * ratio;
    const height = Math.max(window.innerHeight - canvas.getBoundingClientRect().top - 90, 1) * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / WIDTH, height / HEIGHT)));
    canvas.style.width = (WIDTH * scale) / ratio + "px";
    canvas.style.height = (HEIGHT * scale) / ratio + "px";
  }

  // The frame buffer (rows of blue, green, red) onto the canvas.
  function present() {
    const engine = state.engine;
    const at = engine._quarnel_pixels();
    if (!at) return;
    const stride = engine._quarnel_stride();
    const source = engine.HEAPU8;
    const target = image.data;
    for (let y = 0; y < HEIGHT; ++y) {
      let from = at + y * stride;
      let to = y * WIDTH * 4;
      for (let x = 0; x < WIDTH; ++x, from += 3, to += 4) {
        target[to] = source[from + 2];
        target[to + 1] = source[from + 1];
        target[to + 2] = source[from];
        target[to + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
    state.framesShown += 1;
  }

  // A load that failed: its problems on the picture too, so it is never just blank. The verdict
  // (the last line) comes first, then the engine's lines, repeats counted, long ones wrapped.
  function showProblemPicture(lines) {
    const verdict = lines.pop();
    const counted = [];
    for (const line of lines) {
      const last = counted[counted.length - 1];
      if (last && last.text === line) last.count += 1;
      else counted.push({ text: line, count: 1 });
    }
    const rows = [];
    const columns = 74;
    for (const { text, count } of counted) {
      let rest = text + (count > 1 ? ` (${count} times)` : "");
      while (rest.length > columns) {
        const cut = rest.lastIndexOf(" ", columns) > 20 ? rest.lastIndexOf(" ", columns) : columns;
        rows.push(rest.slice(0, cut));
        rest = "    " + rest.slice(cut).trimStart();
      }
      rows.push(rest);
    }
    context.fillStyle = "#201010";
    context.fillRect(0, 0, WIDTH, HEIGHT);
    context.font = "bold 15px monospace";
    context.fillStyle = "#ffffff";
    context.fillText(verdict, 12, 28, WIDTH - 24);
    context.font = "13px monospace";
    context.fillStyle = "#ff8d8d";
    rows.slice(0, 21).forEach((row, i) => context.fillText(row, 12, 56 + 16 * i));
    if (rows.length > 21) context.fillText(`… ${rows.length - 21} more lines below the picture`, 12, 56 + 16 * 21);
  }

  function withString(text, use) {
    const engine = state.engine;
    if (text === null || text === undefined) return use(0);
    const size = engine.lengthBytesUTF8(text) + 1;
    const at = engine._malloc(size);
    engine.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      engine._free(at);
    }
  }

  // Plays the level in bytes (with an input script's text, or null for live play).
  function playLevel(bytes, name, script) {
    const engine = state.engine;
    releaseInput();
    const data = engine._malloc(Math.max(bytes.length, 1));
    engine.HEAPU8.set(bytes, data);
    let loaded = 0;
    const started = performance.now();
    try {
      loaded = withString(name, (namePtr) => withString(script, (scriptPtr) =>
        engine._quarnel_load(data, bytes.length, namePtr, scriptPtr)));
    } finally {
      engine._free(data);
    }
    state.loadMs = performance.now() - started;
    state.problems = engine.UTF8ToString(engine._quarnel_problems());
    state.playing = loaded === 1;
    state.level = state.playing ? name : "";
    state.scripted = state.playing && script !== null;
    state.scriptDone = false;
    state.frameMs = [];
    const problems = state.problems.trim();
    if (!state.playing) {
      // The verdict is the last line; it leads on the page.
      const lines = (problems || "Level could not be loaded: " + name).split("\n");
      setStatus([lines[lines.length - 1], ...lines.slice(0, -1)].join("\n"), true);
      showProblemPicture(lines);
      return false;
    }
    if (problems) {
      setStatus(name + " plays, with problems:\n" + problems, true);
    } else {
      setStatus(name + (state.scripted ? " plays its input script" : " plays") +
        ". Click the picture for mouse look.", false);
    }
    dirty = true;
    return true;
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function fetchText(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return response.text();
  }

  // --- frames -----------------------------------------------------------------------------
  let dirty = true;
  let lastTick = 0;
  let lastStats = 0;

  function renderOne() {
    const engine = state.engine;
    const start = performance.now();
    const rendered = engine._quarnel_render_frame();
    const took = performance.now() - start;
    if (!rendered) return false;
    state.frameMs.push(took);
    if (state.frameMs.length > 100) state.frameMs.shift();
    return true;
  }

  function showStats(now, always) {
    if (!always && now - lastStats < 250) return;
    lastStats = now;
    const times = state.frameMs;
    const mean = times.length ? times.reduce((a, b) => a + b, 0) / times.length : 0;
    // A scripted run shows only what the virtual clock decides, so its page looks the same every time.
    const timing = times.length && !state.scripted ? "frame " + mean.toFixed(2) + " ms  " : "";
    statsLine.textContent = timing +
      state.engine.UTF8ToString(state.engine._quarnel_stats());
  }

  function animate(now) {
    requestAnimationFrame(animate);
    if (!state.playing || state.bench === "running") return;
    // The tick: each whole 10 ms since the last one asks for a frame, as the window's timer does.
    if (now - lastTick >= TICK_MS) {
      dirty = true;
      lastTick = now - ((now - lastTick) % TICK_MS);
    }
    if (!dirty || state.scriptDone) return;
    dirty = false;
    if (renderOne()) {
      present();
    } else if (state.scripted) {
      state.scriptDone = true;
      setStatus(state.level + ": the input script has played (" +
        state.engine._quarnel_frames_rendered() + " frames).", false);
    }
    showStats(now, state.scriptDone);
  }

  // The built-in camera path, frames back to back, each timed; the result goes to the status.
  function runBench() {
    state.bench = "running";
    const times = [];
    const step = () => {
      const until = performance.now() + 50;
      while (performance.now() < until) {
        const start = performance.now();
        if (!state.engine._quarnel_render_frame()) {
          present();
          times.sort((a, b) => a - b);
          const mean = times.reduce((a, b) => a + b, 0) / times.length;
          state.bench = {
            frames: times.length,
            meanMs: mean,
            medianMs: times[Math.floor(times.length / 2)],
            fastestMs: times[0],
            slowestMs: times[times.length - 1],
          };
          state.scriptDone = true;
          setStatus(`Benchmark: ${times.length} frames of the built-in path, mean ${mean.toFixed(3)} ms, ` +
            `median ${state.bench.medianMs.toFixed(3)} ms, fastest ${times[0].toFixed(3)} ms per frame.`, false);
          return;
        }
        times.push(performance.now() - start);
      }
      present();
      setTimeout(step, 0);
    };
    setTimeout(step, 0);
  }

  // --- input ------------------------------------------------------------------------------
  const held = new Set(); // virtual keys down, released when the page loses the focus
  let restX = 0;          // fractions of pixels of pointer movement not yet passed on
  let restY = 0;

  function key(event, pressed) {
    if (!state.playing || event.target === fileInput) return;
    const code = virtualKey(event.code);
    if (code === 0) return;
    if (code === ESCAPE) {
      // Gives the mouse back (browsers do too, for a real key); nothing ends here.
      if (pressed && document.pointerLockElement === canvas) document.exitPointerLock();
      return;
    }
    if (ownedKeys.has(code) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
    }
    if (pressed) held.add(code);
    else held.delete(code);
    if (state.engine._quarnel_key(code, pressed ? 1 : 0)) dirty = true;
  }

  function releaseInput() {
    if (state.engine) {
      for (const code of held) state.engine._quarnel_key(code, 0);
    }
    held.clear();
    if (document.pointerLockElement === canvas) document.exitPointerLock();
  }

  window.addEventListener("keydown", (event) => key(event, true));
  window.addEventListener("keyup", (event) => key(event, false));
  window.addEventListener("blur", releaseInput);
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) releaseInput();
  });

  // A left click switches mouse look, as in the window: on takes the pointer, off gives it back.
  canvas.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !state.playing) return;
    canvas.focus();
    if (document.pointerLockElement === canvas) {
      document.exitPointerLock();
    } else if (!state.scripted) {
      const asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(() => setStatus("The browser refused mouse look.", true));
    }
  });
  document.addEventListener("pointerlockchange", () => {
    if (!state.engine) return;
    const on = document.pointerLockElement === canvas;
    state.engine._quarnel_set_mouse_look(on ? 1 : 0);
    restX = 0;
    restY = 0;
  });
  document.addEventListener("mousemove", (event) => {
    if (document.pointerLockElement !== canvas || !state.playing) return;
    restX += event.movementX;
    restY += event.movementY;
    const dx = Math.trunc(restX);
    const dy = Math.trunc(restY);
    restX -= dx;
    restY -= dy;
    if ((dx !== 0 || dy !== 0) && state.engine._quarnel_mouse_move(dx, dy)) dirty = true;
  });

  // --- files ------------------------------------------------------------------------------
  async function playFile(file) {
    if (!state.engine) return;
    try {
      playLevel(new Uint8Array(await file.arrayBuffer()), file.name, null);
    } catch (error) {
      setStatus("Cannot read " + file.name + ": " + error.message, true);
    }
  }

  document.getElementById("open").addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) playFile(fileInput.files[0]);
    fileInput.value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) playFile(files[0]);
  });

  let screenshots = 0;
  document.getElementById("screenshot").addEventListener("click", () => {
    canvas.toBlob((blob) => {
      if (!blob) return;
      screenshots += 1;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = "quarnel-" + String(screenshots).padStart(4, "0") + ".png";
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, "image/png");
  });

  window.addEventListener("resize", fit);
  fit();

  // --- start ------------------------------------------------------------------------------
  async function start() {
    try {
      state.engine = await createQuarnel({
        print: (text) => console.log(text),
        // A terminal's progress line (parts ended by carriage returns) as its last state.
        printErr: (text) => console.error(text.split("\r").filter((part) => part).pop() || ""),
      });
    } catch (error) {
      setStatus("The engine could not start in this browser: " + error, true);
      return;
    }
    const levelUrl = params.get("level") || "Map.dat";
    let bytes;
    let script = null;
    try {
      bytes = await fetchBytes(levelUrl);
      if (params.has("script")) script = await fetchText(params.get("script"));
      else if (params.has("bench")) script = state.engine.UTF8ToString(state.engine._quarnel_bench_path());
    } catch (error) {
      setStatus("Cannot fetch " + error.message + ". Open or drop a Map.dat.", true);
      return;
    }
    setStatus("Loading " + levelUrl + " and baking its light maps…", false);
    await new Promise((resolve) => setTimeout(resolve, 0)); // let the status show first
    const name = levelUrl.split("/").pop();
    if (playLevel(bytes, name, script) && params.has("bench") && !params.has("script")) runBench();
    requestAnimationFrame(animate);
  }
  start();
})();
