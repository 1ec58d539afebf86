// The window host's event loop, which keeps the 10 ms tick itself (it waits for an event or the
// next tick) and repaints once the queue is empty: every tick is a step of the world, ticks missed
// while the loop was away are stepped then, so motion keeps its pace, and only the step each
// display refresh shows is drawn and presented.
#include "host/WindowHost.h"

#include "base/Clock.h"
#include "engine/Canvas3D.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "host/BakeProgressLine.h"
#include "host/CameraStart.h"
#include "host/ExitStatus.h"
#include "host/LevelLoader.h"
#include "host/ScriptPlayer.h"
#include "host/StopSignals.h"
#include "host/VideoDriver.h"
#include "host/WindowActions.h"
#include "raster/Renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

namespace quarnel {

WindowHost::WindowHost(const Options& options, std::string levelPath, std::ostream& err, SettingsFile settingsFile)
    : options(options), levelPath(std::move(levelPath)), err(err), settingsFile(std::move(settingsFile)),
      mouseScale(this->settingsFile.get().sensitivity, this->settingsFile.get().invertMouse) {}

WindowHost::~WindowHost() {
    building.stop(); // a compile still running is abandoned at its next step
    closeWindow();
    canvas.reset();
}

std::string WindowHost::titleFor(const std::string& levelPath) {
    return "Quarnel \u2014 " + std::filesystem::path(levelPath).stem().string();
}

void WindowHost::setHidden(bool on) {
    // Nothing is stepped or drawn while the window is away; the level then goes on from the step
    // it showed (the engine's motion is per step).
    pacer.setHidden(on, realClock.counter());
    repaintRequested = repaintRequested || !on;
}

void WindowHost::wantDrawing() {
    pacer.wantDrawing();
    repaintRequested = true;
}

void WindowHost::requestPresent() {
    presentRequested = true;
    repaintRequested = true;
}

void WindowHost::closeWindow() {
    if (captured) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        captured = false;
    }
    window.close();
    if (SDL_WasInit(0) != 0) {
        SDL_Quit();
    }
}

int WindowHost::run() {
    if (options.threads == 0 && !options.referenceRaster) {
        governor = std::make_unique<ThreadGovernor>(Renderer::coreCount(), tickMs);
    }
    // A display first, so that nothing is baked for a window that cannot open; then the light is
    // baked before the window opens.
    if (!VideoDriver::start(err)) {
        return ExitFailure;
    }
    // --play: the script's virtual clock is the engine's before the level loads (loading reads it).
    InputScript script;
    if (!options.playFile.empty()) {
        if (!script.readFile(options.playFile, err)) {
            return ExitFailure;
        }
        player = std::make_unique<ScriptPlayer>(script, tickMs);
        playLength = script.length();
    }
    std::string refusal;
    LevelBuilder::ZoneNames zoneNames;
    if (options.watch) {
        builder = std::make_unique<LevelBuilder>(levelPath);
        canvas = LevelLoader::load(*builder, err, options, &refusal);
        if (!canvas) {
            // The window opens all the same, on no level, with the error over it, as after a
            // failed reload; the first good save loads the level.
            canvas = LevelLoader::empty(options);
            startNotice = builder->getFirstError().empty() ? refusal : builder->getFirstError();
        }
    } else {
        canvas = LevelLoader::load(levelPath, err, options, &refusal, &zoneNames);
    }
    if (!canvas) {
        std::string error;
        if (!VideoDriver::showMessage("ERROR", refusal, &error)) {
            err << "quarnel: no message box could be shown (" << error << ")\n";
        }
        return ExitBadLevel;
    }
    // A level cut short after its zones plays without what was cut off (lights, sky, animations,
    // particles, the font): the player is told in the same box before it starts.
    if (canvas->getEngine() != nullptr && !canvas->getEngine()->getLoadFailure().empty()) {
        const std::string& cut = canvas->getEngine()->getLoadFailure();
        std::string error;
        if (!VideoDriver::showMessage("WARNING", "The level " + levelPath + " is " + cut +
                                                     "; it plays without what follows.", &error)) {
            err << "quarnel: no message box could be shown (" << error << ")\n";
        }
    }
    if (!CameraStart::placeFrom(options, *canvas, builder ? builder->getZoneNames() : zoneNames, err)) {
        return ExitFailure;
    }
    if (governor) {
        governor->applyTo(*canvas);
    }
    std::string error;
    if (options.watch) {
        lastGood = builder->getBytes();
        lastGoodZones = builder->getZoneNames();
        watcher = std::make_unique<LevelWatcher>();
        if (!watcher->watch(builder->getInputs(), &error)) {
            err << "quarnel: --watch: " << error << "\n";
            return ExitFailure;
        }
    }
    if (!options.statsFile.empty() && !stats.open(options.statsFile, &error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    if (!options.recordFile.empty() && !recorder.open(options.recordFile, &error)) {
        err << "quarnel: cannot write the recording " << error << "\n";
        return ExitFailure;
    }
    // From the first frame on a signal ends the session cleanly; during the bake it ends the program.
    const StopSignals signals;
    if (!window.open(titleFor(levelPath), options.width, options.height, options.scale, !options.noVsync,
                     options.fullscreen, err)) {
        return ExitFailure;
    }
    window.centrePointer();
    const int refresh = window.refreshHz();
    pacer.setRefresh(refresh, !options.noVsync);
    if (!options.noVsync) {
        // The steps the display shows are drawn at this rate, whether or not the renderer itself
        // waits for the refresh (SDL's software renderer does not).
        err << "quarnel: drawing at the display's refresh, " << pacer.getRefreshHz() << " Hz"
            << (refresh > 0 ? "" : " (assumed: the display does not say)") << "\n";
    }
    running = true;
    paint(); // the first repaint: sizes the facade, takes step 1 and draws it
    if (!startNotice.empty() && canvas->getEngine() != nullptr) {
        canvas->getEngine()->setNotice(startNotice); // laid out for the picture's size, now known
        wantDrawing();
    }
    pacer.start(realClock.counter());
    SDL_Event event;
    while (running && StopSignals::received() == 0) {
        // The tick is kept here, on the loop's own thread: it waits for an event or the next tick.
        if (SDL_WaitEventTimeout(&event, pacer.waitMs(realClock.counter())) == 1) {
            handle(event);
            while (running && SDL_PollEvent(&event) == 1) {
                handle(event);
            }
        }
        if (pacer.countTicks(realClock.counter())) {
            repaintRequested = true;
        }
        if (StopSignals::received() != 0) {
            break;
        }
        // The build runs beside the window, which keeps drawing and answering; the loop wakes
        // at every tick to look whether it has ended.
        if (running && watcher && watcher->changed(settleMs)) {
            rebuild();
        }
        if (running && building.running() && building.finished()) {
            reload(building.take());
            if (buildAgain) { // what that build read may be stale already: once more
                buildAgain = false;
                rebuild();
            }
        }
        if (const std::optional<std::string> text = notice.update(realClock.counter()); text && canvas->getEngine()) {
            canvas->getEngine()->setNotice(*text);
            wantDrawing(); // drawn into the next frame, paused or not
        }
        if (running && repaintRequested) {
            paint();
        }
    }
    closeWindow();
    canvas.reset();
    // A write that failed during the run has been reported; each file is reported once.
    bool good = !outputFailed;
    if (!recorder.close(&error) && !outputFailed) {
        err << "quarnel: cannot write the recording " << error << "\n";
        good = false;
    }
    if (!stats.close(&error) && !outputFailed) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        good = false;
    }
    return good ? ExitNormal : ExitFailure;
}

void WindowHost::rebuild() {
    if (building.running()) {
        buildAgain = true;
        return;
    }
    buildStart = SDL_GetPerformanceCounter();
    building.start(*builder);
}

void WindowHost::reload(bool built) {
    const std::uint64_t start = buildStart;
    std::string error;
    if (!watcher->watch(builder->getInputs(), &error)) {
        err << "quarnel: --watch: " << error << "\n";
    }
    Engine* engine = canvas->getEngine();
    if (!built) {
        LevelLoader::reportFailure(*builder, err);
        if (engine != nullptr) {
            engine->setNotice(builder->getFirstError());
        }
        wantDrawing();
        return;
    }
    err << builder->getMessages(); // warnings
    // A source's zone numbers are list positions: the camera stays in its zone by name while the
    // new level has a zone of that name, else in the zone its position lies in.
    std::int32_t cameraZone = Canvas3D::sameZone;
    if (builder->isSource() && canvas->getEngine() != nullptr) {
        const std::string name =
            LevelBuilder::nameOf(lastGoodZones, canvas->getEngine()->getCamera()->currentZone);
        const std::optional<std::int32_t> id = LevelBuilder::idOf(builder->getZoneNames(), name);
        cameraZone = id ? *id : Canvas3D::zoneByPosition;
    }
    std::string failure;
    {
        const BakeProgressLine progress;
        if (!canvas->reloadLevel(builder->getBytes().data(), builder->getBytes().size(), cameraZone)) {
            failure = "Level could not be loaded: " + levelPath;
            if (canvas->getEngine() != nullptr && !canvas->getEngine()->getLoadFailure().empty()) {
                failure += ": " + canvas->getEngine()->getLoadFailure();
            }
            // Loaded once, so it loads again; with no good level yet, the window stays empty.
            if (lastGood.empty()) {
                canvas->clearLevel();
            } else {
                canvas->reloadLevel(lastGood.data(), lastGood.size());
            }
        } else {
            lastGood = builder->getBytes();
            lastGoodZones = builder->getZoneNames();
        }
        // The reload made a new engine, and with it a new renderer.
        LevelLoader::configure(*canvas, options);
        if (governor) {
            governor->applyTo(*canvas);
        }
    }
    if (!failure.empty()) {
        err << failure << "\n";
        if (canvas->getEngine() != nullptr) {
            canvas->getEngine()->setNotice(failure);
        }
    }
    wantDrawing();
    paint();
    const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    char line[64];
    std::snprintf(line, sizeof line, "%.0f ms", ms);
    err << "quarnel: " << (failure.empty() ? "reloaded " : "kept the last good level of ") << levelPath
        << " in " << line << "\n";
    err.flush();
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_KEYDOWN:
        handleKey(event.key, true);
        break;
    case SDL_KEYUP:
        handleKey(event.key, false);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            act(Settings::Action::MouseLook, true, false); // presents the existing frame; draws nothing
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            requestPresent();
        }
        break;
    case SDL_MOUSEMOTION:
        // The view turns now and is drawn with the next step; paused, the world and the view wait.
        if (captured && !player && !pacer.isPaused() && (event.motion.xrel != 0 || event.motion.yrel != 0)) {
            int unitsX = 0;
            int unitsY = 0;
            mouseScale.scale(event.motion.xrel, event.motion.yrel, unitsX, unitsY);
            if (unitsX != 0 || unitsY != 0) {
                recorder.mouse(unitsX, unitsY);
                canvas->mouseMove(unitsX, unitsY);
            }
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (captured) {
                // The player has left the window: give the mouse back, as a click would.
                setMouseLook(false);
                recorder.click();
            }
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            setHidden(true);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            setHidden(false);
            requestPresent();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            requestPresent();
            break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: // another display may refresh at another rate
            pacer.setRefresh(window.refreshHz(), !options.noVsync);
            break;
#endif
        default:
            break;
        }
        break;
    default: {
        std::vector<std::pair<Settings::Action, bool>> actions; // a controller's sticks and buttons
        gamepad.handle(event, actions);
        for (const auto& [action, pressed] : actions) {
            act(action, pressed, false);
        }
        break;
    }
    }
}

void WindowHost::handleKey(const SDL_KeyboardEvent& key, bool pressed) {
    if (key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
        if (pressed && key.repeat == 0) {
            window.setFullscreen(!window.isFullscreen());
            requestPresent();
            saveSettings();
        }
        return;
    }
    const Settings::Action action = settingsFile.get().actionFor(key.keysym.scancode);
    if (action != Settings::Action::Count) {
        act(action, pressed, key.repeat != 0);
    }
}

void WindowHost::act(Settings::Action action, bool pressed, bool repeat) {
    const int virtualKey = WindowActions::info(action).virtualKey;
    if (virtualKey != 0 && !player) { // a played script is the engine's only input
        recorder.key(virtualKey, pressed);
        if (canvas->keyEvent(virtualKey, pressed)) {
            wantDrawing();
            saveSettings(); // a switch or the brightness changed
        }
    }
    if (!pressed || repeat) {
        return;
    }
    switch (action) {
    case Settings::Action::Quit:
        // With the mouse captured, Escape first gives it back, as a click would; a second press
        // quits (the keyboard's repeats of a held Escape do neither).
        if (captured) {
            setMouseLook(false);
            recorder.click();
            requestPresent();
        } else {
            running = false;
        }
        break;
    case Settings::Action::Screenshot:
        flash(screenshots.save(*canvas, err));
        break;
    case Settings::Action::Darker:
    case Settings::Action::Brighter:
        if (const Engine* engine = canvas->getEngine()) {
            const int step = engine->getBrightnessStep();
            flash("Brightness " + std::string(step > 0 ? "+" : "") + std::to_string(step));
        }
        break;
    case Settings::Action::Pause:
        if (player && player->frame() >= playLength) {
            break;
        }
        pacer.setPaused(!pacer.isPaused());
        notice.setLasting(pacer.isPaused() ? "Paused (P goes on)" : "");
        wantDrawing();
        break;
    case Settings::Action::MouseLook:
        if (player) {
            break; // the script's clicks switch it
        }
        setMouseLook(!captured);
        recorder.click();
        requestPresent();
        saveSettings();
        break;
    default:
        break;
    }
}

void WindowHost::flash(const std::string& text) {
    notice.flash(text, realClock.counter() + realClock.frequency() * noticeMs / 1000);
    wantDrawing();
}

void WindowHost::applySettings() {
    // Nothing is saved on the way: the file already holds what is being applied.
    settingsFile.hold(true);
    for (const Settings::Action action : settingsFile.startActions()) {
        act(action, true, false);
        act(action, false, false);
    }
    if (settingsFile.get().mouseLook) {
        setMouseLook(true);
        recorder.click();
    }
    settingsFile.hold(false);
}

void WindowHost::saveSettings() {
    if (const Engine* engine = canvas->getEngine()) {
        settingsFile.save(*engine, window.isFullscreen(), captured, err);
    }
}

void WindowHost::paint() {
    repaintRequested = false;
    if (pacer.isHidden()) {
        return;
    }
    if (!sized) {
        sized = true;
        int width = 0;
        int height = 0;
        window.clientSize(width, height);
        canvas->setPictureSize(options.width, options.height);
        canvas->resize(width, height);
        if (!player) {
            applySettings(); // a played script starts from the engine's own start, as headless
        }
    }
    // With --stats every step is drawn, so that each line tells of its own frame as in a headless
    // run; the display is still given only the steps it shows.
    bool drawnLast = false; // the newest step has been drawn already
    for (int steps = pacer.takeSteps(); steps > 0 && running; --steps) {
        if (player) {
            if (player->frame() >= playLength) {
                // The script is over: its last frame stays, as a pause that P cannot end.
                pacer.setPaused(true);
                notice.setLasting("The end of " + options.playFile);
                pacer.wantDrawing();
                break;
            }
            player->beginFrame(*canvas);
        }
        canvas->advanceFrame();
        ++framesRendered;
        drawnLast = stats.isOpen();
        if (drawnLast) {
            drawFrame();
        }
        std::string error;
        if (!recorder.frameRendered(framesRendered, &error)) {
            err << "quarnel: cannot write the recording " << error << "\n";
            outputFailed = true;
            running = false;
        }
        if (!stats.write(framesRendered, Clock::tickCount(), *canvas, &error)) {
            err << "quarnel: cannot write the statistics " << error << "\n";
            outputFailed = true;
            running = false;
        }
    }
    const bool drawing = pacer.takeDrawing();
    if (drawing && !drawnLast) {
        drawFrame();
    }
    if (!drawing && !presentRequested) {
        return; // a step the display does not show: nothing to present
    }
    presentRequested = false;
    // With vsync this may wait for the display's next refresh; the ticks meanwhile are caught up after.
    const std::uint64_t start = realClock.counter();
    window.present(*canvas);
    pacer.presented(start, realClock.counter());
}

void WindowHost::drawFrame() {
    const std::uint64_t start = realClock.counter();
    canvas->drawFrame();
    if (governor) {
        const std::uint64_t counts = realClock.counter() - start;
        governor->drawn(static_cast<double>(counts) * 1000.0 / static_cast<double>(realClock.frequency()), *canvas);
    }
}

void WindowHost::setMouseLook(bool on) {
    canvas->setMouseLook(on);
    captured = on;
    if (on) {
        window.centrePointer();
    }
    // Relative mode hides the cursor, keeps it in the window and reports movement as deltas.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

} // namespace quarnel
