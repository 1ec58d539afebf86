// The page's host: loads the engine module and a level, fits the picture to the room it has, runs
// one engine frame per 10 ms tick of the page's clock (several per display refresh when needed, as
// many as the window renders), turns keys, pointer-locked mouse movement and touches into the
// engine's input and shows the last frame. Query parameters: level=URL (default Map.dat),
// script=URL (play an input script on the headless mode's virtual clock instead of live input),
// bench (time the built-in camera path).
"use strict";

(() => {
  const WIDTH = 640; // the picture, at whole scales where it fits
  const HEIGHT = 400;
  const TICK_MS = 10;         // the window's frame tick: one frame per whole tick
  const MOST_TICKS_PER_REFRESH = 5; // as many as the window catches up after a long wait; more are dropped
  const ENGINE_KEYS = { W: 0x57, S: 0x53, LEFT: 0x25, RIGHT: 0x27, PAGE_UP: 0x21, PAGE_DOWN: 0x22, F1: 0x70 };

  const params = new URLSearchParams(location.search);
  const root = document.documentElement;
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d");
  let image = context.createImageData(WIDTH, HEIGHT);
  const statusLine = document.getElementById("status");
  const statsPanel = document.getElementById("stats");
  const statsButton = document.getElementById("statistics");
  const fullscreenButton = document.getElementById("fullscreen");
  const fileInput = document.getElementById("file");
  // A test may pace the page itself: it then hands the page its refreshes and their times.
  const requestRefresh = window.quarnelTestRefresh || ((callback) => requestAnimationFrame(callback));

  // What the page is doing, also read by the browser test.
  const state = {
    engine: null,
    level: "",       // name of the level playing, "" when none
    playing: false,  // a level is loaded
    scripted: false, // a script plays instead of live input
    scriptDone: false,
    framesShown: 0,
    framesDrawn: 0,  // steps drawn: one a refresh when live, every step when scripted
    frameMs: [],     // render times of the last frames, for the statistics
    bench: null,     // the benchmark's figures once it has run
    problems: "",    // the engine's error lines of the last load
    loadMs: 0,       // time the last load and light-map bake took
    scale: 1,        // device pixels per picture pixel
    touch: false,    // the touch controls are shown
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
  // Keys whose browser meaning the page takes over (focus, scrolling, help, find, caret browsing...);
  // F5, F11 and F12 keep reloading, fullscreen and the developer tools.
  const ownedKeys = new Set([0x09, 0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x20,
    0x70, 0x71, 0x72, 0x73, 0x75, 0x76, 0x77, 0x78, 0x79]);

  function setStatus(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle("problem", !!problem);
  }

  // --- the picture's size -----------------------------------------------------------------
  // The picture is 640 x 400 at the largest whole number of device pixels per picture pixel that
  // fits the stage; where that would make a picture pixel smaller than a CSS pixel (the whole
  // device pixels in one, at least one), the engine renders a smaller picture of the same 16:10
  // shape (its width a multiple of 8, so the height is whole too) at that many device pixels each.
  let lastProblem = null; // the lines of a failed load, redrawn when the picture changes size

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const least = Math.max(1, Math.floor(ratio));
    const roomWidth = Math.floor(stage.clientWidth * ratio);
    const roomHeight = Math.floor(stage.clientHeight * ratio);
    let width = WIDTH;
    let height = HEIGHT;
    let scale = Math.floor(Math.min(roomWidth / WIDTH, roomHeight / HEIGHT));
    if (scale < least) {
      scale = least;
      width = Math.max(32, Math.floor(Math.min(roomWidth, (roomHeight * 16) / 10) / scale / 8) * 8);
      height = (width * 10) / 16;
    }
    state.scale = scale;
    if (state.engine && !state.engine._quarnel_set_picture_size(width, height)) {
      width = state.engine._quarnel_picture_width();
      height = state.engine._quarnel_picture_height();
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      if (state.playing) {
        dirty = true;
      } else if (lastProblem) {
        showProblemPicture(lastProblem);
      }
    }
    canvas.style.width = (width * scale) / ratio + "px";
    canvas.style.height = (height * scale) / ratio + "px";
    if (state.touch && !stickTouch) placeStick(null);
  }

  // The last frame onto the canvas, turned into its red, green, blue and alpha by the engine's module.
  function present() {
    const engine = state.engine;
    const width = engine._quarnel_picture_width();
    const height = engine._quarnel_picture_height();
    if (width !== canvas.width || height !== canvas.height) return; // fit() changes both at once
    const at = engine._quarnel_rgba_pixels();
    if (!at) return;
    image.data.set(engine.HEAPU8.subarray(at, at + width * height * 4)); // the heap as it is after the call
    context.putImageData(image, 0, 0);
    state.framesShown += 1;
  }

  // A load that failed: its problems on the picture too, so it is never just blank. The verdict
  // (the first line) leads, then the engine's lines, repeats counted, long ones wrapped.
  function showProblemPicture(lines) {
    lastProblem = lines;
    const [verdict, ...rest] = lines;
    const counted = [];
    for (const line of rest) {
      const last = counted[counted.length - 1];
      if (last && last.text === line) last.count += 1;
      else counted.push({ text: line, count: 1 });
    }
    const width = canvas.width;
    const height = canvas.height;
    const columns = Math.max(20, Math.floor((width - 24) / 8));
    const rows = [];
    for (const { text, count } of counted) {
      let left = text + (count > 1 ? ` (${count} times)` : "");
      while (left.length > columns) {
        const space = left.lastIndexOf(" ", columns);
        const cut = space > 20 ? space : columns;
        rows.push(left.slice(0, cut));
        left = "    " + left.slice(cut).trimStart();
      }
      rows.push(left);
    }
    const fits = Math.max(1, Math.floor((height - 72) / 16));
    context.fillStyle = "#201010";
    context.fillRect(0, 0, width, height);
    context.font = "bold 15px monospace";
    context.fillStyle = "#ffffff";
    context.fillText(verdict, 12, 28, width - 24);
    context.font = "13px monospace";
    context.fillStyle = "#ff8d8d";
    rows.slice(0, fits).forEach((row, i) => context.fillText(row, 12, 56 + 16 * i));
    if (rows.length > fits) context.fillText(`… ${rows.length - fits} more lines below the picture`, 12, 56 + 16 * fits);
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

  // Plays the level in bytes (with an input script's text, or null for live play); note, when
  // given, is why a script that was asked for does not play.
  function playLevel(bytes, name, script, note) {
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
    if (state.playing && !state.scripted) applySettings();
    state.frameMs = [];
    root.classList.toggle("playing", state.playing);
    statsButton.disabled = !state.playing || state.scripted;
    showStats(0, true);
    const problems = state.problems.trim();
    if (!state.playing) {
      // The verdict is the engine's last line; it leads on the page.
      const lines = (problems || "Level could not be loaded: " + name).split("\n");
      const ordered = [lines[lines.length - 1], ...lines.slice(0, -1)];
      setStatus(ordered.join("\n"), true);
      showProblemPicture(ordered);
      return false;
    }
    lastProblem = null;
    if (problems) {
      setStatus(name + " plays, with problems:\n" + problems, true);
    } else if (note) {
      setStatus(note + " " + name + " plays live instead.", true);
    } else {
      const how = state.scripted ? " plays its input script." :
        state.touch ? " plays. Use the stick and drag on the right to look around." :
          " plays. Click the picture for mouse look.";
      setStatus(name + how, false);
    }
    dirty = true;
    return true;
  }

  // The file at url, or an Error whose message names what was asked for, the URL and the reply.
  async function fetchFile(what, url, read) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error(`The ${what} ${url} could not be fetched (${error.message}).`);
    }
    if (!response.ok) {
      throw new Error(`The ${what} ${url} could not be fetched: HTTP ${response.status}` +
        (response.statusText ? " " + response.statusText : "") + ".");
    }
    return read(response);
  }

  // A level source (TOML) is not a level file: says how to compile it, and the level playing stays.
  function isLevelSource(name) {
    return /\.toml$/i.test(name);
  }
  function levelSourceMessage(name) {
    const base = name.split("/").pop();
    const stem = base.replace(/\.toml$/i, "");
    const quoted = (text) => (/^[\w.\/+-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'");
    return `${base} is a level source. This page plays compiled level files: compile it with\n` +
      `  quarnel-mapc ${quoted(base)} -o ${quoted(stem + ".dat")}\nand open or drop ${stem}.dat here.`;
  }

  // --- frames -----------------------------------------------------------------------------
  let dirty = true;     // an event asks for a frame before the next tick
  let tickOrigin = null; // the refresh time the ticks are counted from; null until a level plays
  let ticksDone = 0;    // whole ticks since tickOrigin that have had their frame
  let lastStats = 0;

  function renderOne() {
    const engine = state.engine;
    const start = performance.now();
    const rendered = engine._quarnel_render_frame();
    const took = performance.now() - start;
    if (!rendered) return false;
    state.framesDrawn += 1;
    state.frameMs.push(took);
    if (state.frameMs.length > 100) state.frameMs.shift();
    return true;
  }

  function readable(value) {
    if (Array.isArray(value)) return value.map(readable).join(", ");
    if (typeof value === "number" && !Number.isInteger(value)) return String(+value.toFixed(Math.abs(value) < 10 ? 3 : 1));
    return String(value);
  }

  // The statistics panel, while the engine's statistics overlay is on (F1 or the button).
  function showStats(now, always) {
    const engine = state.engine;
    const on = !!engine && state.playing && engine._quarnel_statistics_on() === 1;
    statsPanel.hidden = !on;
    statsButton.setAttribute("aria-pressed", String(on));
    if (!on) {
      statsPanel.textContent = "";
      return;
    }
    if (!always && now - lastStats < 250) return;
    lastStats = now;
    const times = state.frameMs;
    const mean = times.length ? times.reduce((a, b) => a + b, 0) / times.length : 0;
    // A scripted run shows only what the virtual clock decides, so its page looks the same every time.
    const lines = times.length && !state.scripted ? ["render " + mean.toFixed(2) + " ms a frame"] : [];
    const text = engine.UTF8ToString(engine._quarnel_stats());
    try {
      for (const [name, value] of Object.entries(JSON.parse(text))) lines.push(name + " " + readable(value));
    } catch {
      lines.push(text);
    }
    statsPanel.textContent = lines.join("\n");
  }

  // Each refresh steps the world once for every whole 10 ms tick since the last refresh (an input
  // event between ticks asks for one at the next refresh) and draws and shows only the last step;
  // a scripted run draws every step, as the desktop program's headless run does.
  function animate(now) {
    requestRefresh(animate);
    if (!state.playing || state.bench === "running") {
      tickOrigin = null;
      return;
    }
    if (tickOrigin === null) {
      tickOrigin = now;
      ticksDone = 0;
    }
    const ticks = Math.floor((now - tickOrigin) / TICK_MS);
    let due = Math.min(ticks - ticksDone, MOST_TICKS_PER_REFRESH);
    ticksDone = ticks;
    if (due <= 0) due = dirty ? 1 : 0;
    dirty = false;
    if (due === 0 || state.scriptDone) return;
    let rendered = 0;
    if (!state.scripted) {
      while (rendered < due - 1 && state.engine._quarnel_advance_frame()) ++rendered;
    }
    while (rendered < due && renderOne()) ++rendered;
    if (rendered > 0) present();
    if (rendered < due && state.scripted) {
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
          const half = Math.floor(times.length / 2);
          state.bench = {
            frames: times.length,
            meanMs: mean,
            // as the desktop program's --bench: the mean of the two middle times for an even count
            medianMs: times.length % 2 ? times[half] : (times[half - 1] + times[half]) / 2,
            fastestMs: times[0],
            slowestMs: times[times.length - 1],
            spanKernel: state.engine.UTF8ToString(state.engine._quarnel_span_kernel()),
            // Chromium's clock steps by 5 microseconds on a cross-origin isolated page, else by 0.1 ms
            fineTimer: window.crossOriginIsolated === true,
          };
          state.scriptDone = true;
          setStatus(`Benchmark: ${times.length} frames of the built-in path, mean ${mean.toFixed(3)} ms, ` +
            `median ${state.bench.medianMs.toFixed(3)} ms, fastest ${times[0].toFixed(3)} ms per frame` +
            (state.bench.fineTimer ? "." : " (the browser's clock here may step by as much as 0.1 ms)."), false);
          return;
        }
        times.push(performance.now() - start);
      }
      present();
      setTimeout(step, 0);
    };
    setTimeout(step, 0);
  }

  // --- settings -----------------------------------------------------------------------------
  // The visitor's settings, kept in this browser's local storage as JSON under one key, as the
  // window keeps them in its settings file: read at start, where a damaged or out-of-range value
  // keeps its default (with a warning) and stays stored as it was until the visitor changes
  // something; written on every change the visitor makes, in the panel or by the F-keys.
  const SETTINGS_KEY = "quarnel.settings";
  const SETTING_RULES = {
    sensitivity: { fallback: 0.5, valid: (v) => typeof v === "number" && v >= 0.01 && v <= 10 },
    invertMouse: { fallback: false, valid: (v) => typeof v === "boolean" },
    overlay: { fallback: false, valid: (v) => typeof v === "boolean" },
    ambient: { fallback: true, valid: (v) => typeof v === "boolean" },
    directional: { fallback: true, valid: (v) => typeof v === "boolean" },
    lightMaps: { fallback: true, valid: (v) => typeof v === "boolean" },
    brightnessStep: { fallback: 0, valid: (v) => Number.isInteger(v) && v >= -5 && v <= 5 },
  };
  const SWITCH_BITS = { overlay: 1, ambient: 2, directional: 4, lightMaps: 8 };
  const SWITCH_KEYS = { overlay: 0x70, ambient: 0x71, directional: 0x72, lightMaps: 0x73 };
  const DARKER = 0x75;
  const BRIGHTER = 0x76;

  function defaultSettings() {
    const values = {};
    for (const [name, rule] of Object.entries(SETTING_RULES)) values[name] = rule.fallback;
    return values;
  }

  function readSettings() {
    const values = defaultSettings();
    let stored = null;
    try {
      const text = localStorage.getItem(SETTINGS_KEY);
      if (text === null) return values;
      stored = JSON.parse(text);
    } catch (error) {
      console.warn("quarnel: the stored settings cannot be read (" + error.message + "); the defaults are used");
      return values;
    }
    if (stored === null || typeof stored !== "object" || Array.isArray(stored)) {
      console.warn("quarnel: the stored settings are not an object; the defaults are used");
      return values;
    }
    for (const [name, rule] of Object.entries(SETTING_RULES)) {
      if (!(name in stored)) continue;
      if (rule.valid(stored[name])) values[name] = stored[name];
      else console.warn("quarnel: the stored setting " + name + " = " + JSON.stringify(stored[name]) +
        " is not valid; its default " + JSON.stringify(rule.fallback) + " is used");
    }
    return values;
  }

  const settings = readSettings();
  state.settings = settings;

  function writeSettings() {
    try {
      localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
    } catch (error) {
      console.warn("quarnel: the settings cannot be stored: " + error.message);
    }
  }

  // The engine's switches and brightness taken to the settings by their keys, as the window does at
  // start, and the mouse settings handed to the host.
  function applySettings() {
    const engine = state.engine;
    engine._quarnel_set_mouse_settings(settings.sensitivity, settings.invertMouse ? 1 : 0);
    const press = (code) => {
      if (engine._quarnel_key(code, 1)) dirty = true;
      engine._quarnel_key(code, 0);
    };
    for (const [name, bit] of Object.entries(SWITCH_BITS)) {
      if (((engine._quarnel_switches() & bit) !== 0) !== settings[name]) press(SWITCH_KEYS[name]);
    }
    for (let tries = 0; tries < 10 && engine._quarnel_brightness_step() !== settings.brightnessStep; ++tries) {
      press(engine._quarnel_brightness_step() > settings.brightnessStep ? DARKER : BRIGHTER);
    }
    showSettings();
  }

  // After a key or button changed the engine's switches or brightness: kept when they differ.
  function takeEngineSettings() {
    if (!state.playing || state.scripted) return;
    const engine = state.engine;
    let changed = false;
    for (const [name, bit] of Object.entries(SWITCH_BITS)) {
      const on = (engine._quarnel_switches() & bit) !== 0;
      if (settings[name] !== on) {
        settings[name] = on;
        changed = true;
      }
    }
    if (settings.brightnessStep !== engine._quarnel_brightness_step()) {
      settings.brightnessStep = engine._quarnel_brightness_step();
      changed = true;
    }
    if (changed) {
      writeSettings();
      showSettings();
    }
  }

  // The visitor's change in the panel: stored and applied to the level playing.
  function changeSettings(values) {
    Object.assign(settings, values);
    writeSettings();
    if (state.playing && !state.scripted) {
      applySettings();
      showStats(performance.now(), true);
    } else {
      showSettings();
    }
  }

  const settingInputs = {};
  for (const name of Object.keys(SETTING_RULES)) settingInputs[name] = document.getElementById("set-" + name);

  function showSettings() {
    for (const [name, input] of Object.entries(settingInputs)) {
      if (input.type === "checkbox") input.checked = settings[name];
      else input.value = String(settings[name]);
    }
  }

  for (const [name, input] of Object.entries(settingInputs)) {
    input.addEventListener("change", () => {
      const value = input.type === "checkbox" ? input.checked : Number(input.value);
      if (input.value === "" || !SETTING_RULES[name].valid(value)) {
        showSettings(); // the last good value stays
        return;
      }
      changeSettings({ [name]: value });
    });
  }
  document.getElementById("set-defaults").addEventListener("click", () => changeSettings(defaultSettings()));
  // The panel folds under its button; keys typed into it stay there.
  const settingsPanel = document.getElementById("settings");
  const settingsButton = document.getElementById("settings-button");
  settingsButton.addEventListener("click", () => {
    settingsPanel.hidden = !settingsPanel.hidden;
    settingsButton.setAttribute("aria-expanded", String(!settingsPanel.hidden));
  });
  settingsPanel.addEventListener("keydown", (event) => event.stopPropagation());
  settingsPanel.addEventListener("keyup", (event) => event.stopPropagation());
  settingsPanel.addEventListener("submit", (event) => event.preventDefault());
  showSettings();

  // --- keys and mouse ---------------------------------------------------------------------
  const held = new Set(); // virtual keys down, released when the page loses the focus
  let restX = 0;          // fractions of pixels of pointer or touch movement not yet passed on
  let restY = 0;
  let doubleClicked = -Infinity; // performance.now() of the last double-click on the picture

  function key(event, pressed) {
    if (!state.playing || event.target === fileInput) return;
    const code = virtualKey(event.code);
    if (code === 0) return;
    if (code === ESCAPE) {
      // Gives the mouse back (browsers do too, for a real key), else leaves the filled page; nothing
      // ends here.
      if (pressed && document.pointerLockElement === canvas) document.exitPointerLock();
      else if (pressed && root.classList.contains("filled")) toggleFullscreen();
      return;
    }
    if (ownedKeys.has(code) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
    }
    if (pressed) held.add(code);
    else held.delete(code);
    if (state.engine._quarnel_key(code, pressed ? 1 : 0)) dirty = true;
    if (code === ENGINE_KEYS.F1 && pressed) showStats(performance.now(), true);
    if (pressed && code >= 0x70 && code <= 0x76) takeEngineSettings();
  }

  // A key the touch controls hold, passed on only when it changes.
  function holdKey(code, down) {
    if (held.has(code) === down || !state.playing) return;
    if (down) held.add(code);
    else held.delete(code);
    if (state.engine._quarnel_key(code, down ? 1 : 0)) dirty = true;
  }

  function look(dx, dy) {
    restX += dx;
    restY += dy;
    const x = Math.trunc(restX);
    const y = Math.trunc(restY);
    restX -= x;
    restY -= y;
    if ((x !== 0 || y !== 0) && state.engine._quarnel_mouse_move(x, y)) dirty = true;
  }

  function releaseInput() {
    if (state.engine) {
      for (const code of held) state.engine._quarnel_key(code, 0);
    }
    held.clear();
    endTouches();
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
    if (document.pointerLockElement === canvas && performance.now() - doubleClicked < 1000) {
      document.exitPointerLock(); // a lock that a double-click's clicks asked for
      return;
    }
    const on = document.pointerLockElement === canvas;
    state.engine._quarnel_set_mouse_look(on || lookTouch !== null ? 1 : 0);
    restX = 0;
    restY = 0;
  });
  document.addEventListener("mousemove", (event) => {
    if (document.pointerLockElement !== canvas || !state.playing) return;
    look(event.movementX, event.movementY);
  });

  // --- touch ------------------------------------------------------------------------------
  // A touch on the stage's left half is the stick's: the stick centres where it lands, and how far
  // the finger goes from there walks (W, S) and strafes (the arrows). A touch on the right half
  // turns and tilts as the mouse does under mouse look. The climb buttons hold Page Up / Down.
  const touchLayer = document.getElementById("touch");
  const stick = document.getElementById("stick");
  const knob = document.getElementById("knob");
  const STICK_REACH = 40; // CSS pixels from the centre to the knob's farthest place
  const STICK_DEAD = 0.3; // share of the reach before a direction counts
  let stickTouch = null;  // { id, x, y }: the stick's finger and centre
  let lookTouch = null;   // { id, x, y }: the turning finger and its last place

  function showTouch() {
    if (state.touch) return;
    state.touch = true;
    touchLayer.hidden = false;
    placeStick(null);
  }
  if (navigator.maxTouchPoints > 0) showTouch();

  // The stick at rest in the stage's lower left corner, or centred at (x, y) in the stage.
  function placeStick(at) {
    const x = at ? at.x : 80;
    const y = at ? at.y : stage.clientHeight - 80;
    stick.style.left = x + "px";
    stick.style.top = y + "px";
    knob.style.transform = "";
  }

  function stageXY(event) {
    const box = stage.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }

  function moveStick(event) {
    const at = stageXY(event);
    let dx = at.x - stickTouch.x;
    let dy = at.y - stickTouch.y;
    const length = Math.hypot(dx, dy);
    if (length > STICK_REACH) {
      dx = (dx * STICK_REACH) / length;
      dy = (dy * STICK_REACH) / length;
    }
    knob.style.transform = `translate(${dx}px, ${dy}px)`;
    const dead = STICK_DEAD * STICK_REACH;
    holdKey(ENGINE_KEYS.W, dy < -dead);
    holdKey(ENGINE_KEYS.S, dy > dead);
    holdKey(ENGINE_KEYS.LEFT, dx < -dead);
    holdKey(ENGINE_KEYS.RIGHT, dx > dead);
  }

  function endStick() {
    if (!stickTouch) return;
    stickTouch = null;
    for (const code of [ENGINE_KEYS.W, ENGINE_KEYS.S, ENGINE_KEYS.LEFT, ENGINE_KEYS.RIGHT]) holdKey(code, false);
    placeStick(null);
  }
  function endLook() {
    if (!lookTouch) return;
    lookTouch = null;
    if (state.engine && document.pointerLockElement !== canvas) state.engine._quarnel_set_mouse_look(0);
  }
  function endTouches() {
    endStick();
    endLook();
  }

  stage.addEventListener("pointerdown", (event) => {
    if (event.pointerType !== "touch") return;
    event.preventDefault();
    showTouch();
    if (!state.playing || state.scripted) return;
    const at = stageXY(event);
    if (at.x < stage.clientWidth / 2) {
      if (stickTouch) return;
      stickTouch = { id: event.pointerId, x: at.x, y: at.y };
      placeStick(at);
    } else {
      if (lookTouch) return;
      lookTouch = { id: event.pointerId, x: at.x, y: at.y };
      state.engine._quarnel_set_mouse_look(1);
      restX = 0;
      restY = 0;
    }
    stage.setPointerCapture(event.pointerId);
  });
  stage.addEventListener("pointermove", (event) => {
    if (stickTouch && event.pointerId === stickTouch.id) {
      moveStick(event);
    } else if (lookTouch && event.pointerId === lookTouch.id) {
      const at = stageXY(event);
      look(at.x - lookTouch.x, at.y - lookTouch.y);
      lookTouch.x = at.x;
      lookTouch.y = at.y;
    }
  });
  const touchEnds = (event) => {
    if (stickTouch && event.pointerId === stickTouch.id) endStick();
    else if (lookTouch && event.pointerId === lookTouch.id) endLook();
  };
  // A long press is a held stick or turn, not a call for the browser's menu.
  stage.addEventListener("contextmenu", (event) => {
    if (stickTouch || lookTouch) event.preventDefault();
  });
  stage.addEventListener("pointerup", touchEnds);
  stage.addEventListener("pointercancel", touchEnds);

  for (const [id, code] of [["climb-up", ENGINE_KEYS.PAGE_UP], ["climb-down", ENGINE_KEYS.PAGE_DOWN]]) {
    const button = document.getElementById(id);
    const release = () => {
      button.classList.remove("held");
      holdKey(code, false);
    };
    button.addEventListener("pointerdown", (event) => {
      event.stopPropagation();
      event.preventDefault();
      if (!state.playing || state.scripted) return;
      button.setPointerCapture(event.pointerId);
      button.classList.add("held");
      holdKey(code, true);
    });
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    button.addEventListener("contextmenu", (event) => event.preventDefault());
  }

  // --- fullscreen -------------------------------------------------------------------------
  // The stage alone fills the screen; where the browser has no fullscreen for it (phones' Safari)
  // the stage fills the page instead. Either way the picture is fitted again.
  function isFull() {
    return document.fullscreenElement === stage || root.classList.contains("filled");
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (root.classList.contains("filled")) {
      root.classList.remove("filled");
      fullscreenChanged();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {
        root.classList.add("filled");
        fullscreenChanged();
      });
    } else {
      root.classList.add("filled");
      fullscreenChanged();
    }
  }
  // The stage's own button leaves, for screens without an Escape key and for the filled page,
  // which covers the page's buttons.
  const leaveButton = document.getElementById("leave");
  function fullscreenChanged() {
    fullscreenButton.setAttribute("aria-pressed", String(isFull()));
    fullscreenButton.textContent = isFull() ? "Leave fullscreen" : "Fullscreen";
    leaveButton.hidden = !isFull();
    fit();
  }
  fullscreenButton.addEventListener("click", toggleFullscreen);
  leaveButton.addEventListener("click", toggleFullscreen);
  leaveButton.addEventListener("pointerdown", (event) => event.stopPropagation());
  // A double-click's two clicks switch mouse look on and off, or on when the first lock comes late:
  // it ends with the mouse free whichever way they went.
  canvas.addEventListener("dblclick", () => {
    doubleClicked = performance.now();
    if (document.pointerLockElement === canvas) document.exitPointerLock();
    toggleFullscreen();
  });
  document.addEventListener("fullscreenchange", fullscreenChanged);

  // --- files and buttons ------------------------------------------------------------------
  async function playFile(file) {
    if (!state.engine) return;
    if (isLevelSource(file.name)) {
      setStatus(levelSourceMessage(file.name), true);
      return;
    }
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

  statsButton.addEventListener("click", () => {
    if (!state.playing || state.scripted) return;
    if (state.engine._quarnel_key(ENGINE_KEYS.F1, 1)) dirty = true;
    state.engine._quarnel_key(ENGINE_KEYS.F1, 0);
    showStats(performance.now(), true);
    takeEngineSettings();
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

  // The controls are unfolded where there is room for them.
  const controls = document.getElementById("controls");
  controls.open = window.innerWidth >= 900 && window.innerHeight >= 700;
  window.addEventListener("resize", fit);
  new ResizeObserver(fit).observe(stage);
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
    fit();
    const levelUrl = params.get("level") || "Map.dat";
    if (isLevelSource(levelUrl)) {
      setStatus(levelSourceMessage(levelUrl), true);
      return;
    }
    let bytes;
    try {
      bytes = await fetchFile("level", levelUrl, async (response) => new Uint8Array(await response.arrayBuffer()));
    } catch (error) {
      setStatus(error.message + " Open a compiled level file (.dat) or drop one on the page.", true);
      return;
    }
    let script = null;
    let note = "";
    if (params.has("script")) {
      try {
        script = await fetchFile("input script", params.get("script"), (response) => response.text());
      } catch (error) {
        note = error.message;
      }
    } else if (params.has("bench")) {
      script = state.engine.UTF8ToString(state.engine._quarnel_bench_path());
    }
    setStatus("Loading " + levelUrl + " and baking its light maps…", false);
    await new Promise((resolve) => setTimeout(resolve, 0)); // let the status show first
    const name = levelUrl.split("/").pop();
    if (playLevel(bytes, name, script, note) && params.has("bench") && script !== null && !params.has("script")) {
      runBench();
    }
    requestRefresh(animate);
  }
  start();
})();
