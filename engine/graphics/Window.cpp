/*
 * Ties the engine's subsystems to one window. The constructor sets the global paths, log sink and
 * scene window, then makes the timer, trash, poller list and whatever devices the layer tables
 * supply. The destructor stops the input thread before release() tears everything down in
 * dependency order. Each Tick redraws the back buffer to the screen, by flip or by copying dirty
 * rectangles, polls input when no input thread runs, then steps timers, animations, sound and
 * collisions, and flushes poller signals last. An optional input thread polls under windowLock
 * about every 16 ms and stays paused while the window is inactive.
 */
#include "graphics/Window.h"

#include "base/CommandLine.h"
#include "base/PriorityList.h"
#include "base/File.h"
#include "base/WindowPaths.h"
#include "base/WindowServices.h"
#include "graphics/InputPoller.h"
#include "graphics/ListSnapshot.h"
#include "graphics/Printer.h"
#include "graphics/PublicTrash.h"
#include "graphics/RefreshScreen.h"
#include "graphics/Surface.h"
#include "graphics/WindowSound.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Thread.h"
#include "script/Scene.h"

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {
// The most recently constructed window, returned by getWindow; it is cleared only when that same
// window is destroyed.
CWindow* theWindow = nullptr;
// Process-wide rather than per window; only setPaused and isPaused touch it here.
bool pausedFlag = false;
} // namespace

// A function-local static is zero-filled and exists before any window is built; every hook is
// tested for null before it is called, so an unset entry just skips that device or step.
CWindowLayers& CWindow::layers()
{
    static CWindowLayers entries = {};
    return entries;
}

// The input thread is started last, after every member it touches exists; threadPaused begins
// true, so it polls nothing until OnActivateApp(true).
CWindow::CWindow(CWindowHandle window, CCommandLine6* cmd, CLanguageOSVer* lang, CXSize size, CCursorHandle cursorImage,
                 const CXString& appDirectory, bool noInputThread)
    : handle(window), language(lang), application(nullptr), backBuffer(nullptr), clientSize(size), quitFlag(false),
      vmem(false), mouseEnabled(true), collisionInspector(nullptr), commandLine(cmd), cursorLock(false),
      mainCursor(cursorImage), activeCursor(nullptr), waitCursor(nullptr), cursor(nullptr), activeCursorLock(false),
      surface(nullptr), refreshScreen(nullptr), secondaryDisplay(nullptr), soundOn(true), musicOn(true),
      windowMode(cmd && cmd->isWindowMode()), musicPlayer(nullptr), timer(nullptr), dxMouse(nullptr), keyboard(nullptr),
      keyListeners(nullptr), mouseListeners(nullptr), trash(nullptr), pollers(nullptr), active(false),
      threadStop(false), threadPaused(true)
{
    CWindowPaths::setExePath(appDirectory);
    CWindowPaths::setRootPath(CFile::getCurrentDirectory());
    CWindowPaths::setLangIfc(language);
    // Seeding from the tick count makes rand() differ from run to run.
    std::srand(platform::GetTickCount());
    theWindow = this;
    CXObject::setLogSink(&CWindow::toLog);
    CApplicationWindow::attach(this, this);
    CMC_Scene::setSceneWindow(this);

    timer = new CXTimer(this);
    CWindowServices::setTimer(timer);
    // The poller list must exist before the keyboard and mouse are made, because they add
    // themselves to it.
    pollers = new CXArray(101, 0.75f);
    SetCursor(mainCursor);
    const CWindowSoundLayer& sound = CWindowSoundLayer::get();
    if (sound.createSoundDevice)
        sound.createSoundDevice(this);
    if (sound.makeMusicPlayer)
        musicPlayer = sound.makeMusicPlayer(this);
    // The input devices add themselves to the pollers.
    const CWindowLayers& l = layers();
    if (l.makeKeyboard)
        keyboard = l.makeKeyboard(this);
    // Without an input thread the tick polls the mouse itself, so that a run
    // fed between frames (headless) sees its input in the next frame.
    if (l.makeMouse)
        dxMouse = l.makeMouse(this);
    keyListeners = new CPriorityList<CKeyListener*, CKeyListener*>();
    mouseListeners = new CPriorityList<CMouseListener*, CMouseListener*>();
    if (l.makeCollisionInspector)
        collisionInspector = l.makeCollisionInspector(this);
    // The trash is built on the timer, so it follows the timer here, and release() removes it
    // before the timer.
    trash = new CPublicTrash(timer);
    CWindowServices::setTrash(trash);
    // Without a command line, sound and music stay on and vmem stays off.
    if (commandLine) {
        musicOn = commandLine->isMusicEnabled();
        soundOn = commandLine->isSoundEnabled();
        vmem = commandLine->isVMem();
    }
    // Paused until the window is activated. Where none can be started the
    // tick polls, as without one.
    if (!noInputThread)
        platform::startThread(&inputThread, "the thread that polls the input devices", [this] { inputPollerThread(); });
}

// The thread is stopped first so that no poll runs while release() deletes the devices and the
// poller list. Global registrations are undone only where they still point at this window.
CWindow::~CWindow()
{
    stopInputThread();
    release();
    delete pollers;
    pollers = nullptr;
    CApplicationWindow::detach(this);
    if (CMC_Scene::getSceneWindow() == this)
        CMC_Scene::setSceneWindow(nullptr);
    CXObject::setLogSink(nullptr);
    CWindowPaths::setLangIfc(nullptr);
    if (theWindow == this)
        theWindow = nullptr;
}

// release() deletes refreshScreen and sets it to null before calling dropDisplay(), so
// dropDisplay() finds it already gone and only removes the back buffer and the surface.
void CWindow::release()
{
    CGraphicsObject::ReleaseGraphics();
    // The trash goes before the timer it is registered with.
    if (CWindowServices::getTrash() == trash)
        CWindowServices::setTrash(nullptr);
    delete trash;
    trash = nullptr;
    delete refreshScreen;
    refreshScreen = nullptr;
    delete secondaryDisplay;
    secondaryDisplay = nullptr;
    dropDisplay();
    delete musicPlayer;
    musicPlayer = nullptr;
    // The service's timer is cleared only if it is still this window's, so a timer registered
    // elsewhere is left alone.
    if (CWindowServices::getTimer() == timer)
        CWindowServices::setTimer(nullptr);
    delete timer;
    timer = nullptr;
    const CWindowLayers& l = layers();
    // The layer's factories made the keyboard and mouse, so they are freed through its delete
    // hooks; when a hook is missing, the pointer is only dropped.
    if (keyboard && l.deleteKeyboard)
        l.deleteKeyboard(keyboard);
    keyboard = nullptr;
    if (dxMouse && l.deleteMouse)
        l.deleteMouse(dxMouse);
    dxMouse = nullptr;
    delete collisionInspector;
    collisionInspector = nullptr;
    // The music went before the sound device.
    if (CWindowSoundLayer::get().destroySoundDevice)
        CWindowSoundLayer::get().destroySoundDevice();
    delete keyListeners;
    keyListeners = nullptr;
    delete mouseListeners;
    mouseListeners = nullptr;
    if (CApplication::layers().doneHotSpots)
        CApplication::layers().doneHotSpots();
}

// Display set-up

// The back buffer may live in the display's memory: it goes with it.
void CWindow::dropDisplay()
{
    delete refreshScreen;
    refreshScreen = nullptr;
    delete backBuffer;
    backBuffer = nullptr;
    delete surface;
    surface = nullptr;
}

// This needs a valid surface. The back buffer wraps the surface's back-buffer interface at its
// screen size and depth, and the refresh screen is made after it, to draw into it.
void CWindow::displayMade()
{
    backBuffer = new CDirectDrawSurface(this, surface->GetBackBufferInterface(), surface->GetScreenSize(),
                                        surface->GetBPP());
    refreshScreen = new CRefreshScreen(this, false);
}

// On failure the new surface is kept, unlike in SetDisplayMode, but backBuffer and refreshScreen
// stay null, so Redraw draws nothing. The secondary display is replaced only when a second window
// handle and a factory are both given; its delay is 0 without a command line.
int CWindow::CreateSurface(CWindowHandle secondWindow)
{
    dropDisplay();
    surface = new CSurface(0, clientSize);
    setErrorCode(surface->LastError());
    if (LastError() == 0) {
        displayMade();
        CXPoint origin = surface->GetClientOrigin();
        refreshScreen->SetPosition(origin.x, origin.y);
        if (secondWindow && layers().makeSecondaryDisplay) {
            delete secondaryDisplay;
            secondaryDisplay = layers().makeSecondaryDisplay(secondWindow, this, commandLine ? commandLine->getDelay() : 0);
            surface->setSecondaryDisplay(secondaryDisplay);
        }
    }
    return LastError();
}

// A zero width or height keeps that side of the client size: with a client of 800×480,
// SetDisplayMode(0, 600, 16) asks for 800×600. On failure all three display pointers end up null.
int CWindow::SetDisplayMode(int w, int h, int bpp)
{
    if (w == 0)
        w = clientSize.cx;
    if (h == 0)
        h = clientSize.cy;
    dropDisplay();
    CXSize size(w, h);
    int depth = bpp;
    surface = new CSurface(size, depth, commandLine && commandLine->isPageFlippingEnabled());
    setErrorCode(surface->LastError());
    if (LastError() == 0) {
        displayMade();
    } else {
        delete surface;
        surface = nullptr;
    }
    return LastError();
}

CXSize CWindow::GetScreenSize()
{
    // Before any display exists, the client size stands in for the screen.
    return backBuffer ? CXSize(backBuffer->Width(), backBuffer->Height()) : clientSize;
}

char* CWindow::GetScreenPtr() { return surface ? surface->GetScreenPtr() : nullptr; }

int CWindow::GetBpp() { return surface ? surface->GetBPP() : 0; }

platform::Input* CWindow::getDIIfc()
{
    platform::Platform* p = platform::currentPlatform();
    return p ? &p->input() : nullptr;
}

bool CWindow::getMonitorCollisionsFlag(CGraphicsObject* drawable)
{
    return drawable && drawable->getMonitorCollisionsFlag();
}

void CWindow::setMonitorCollisions(CGraphicsObject* drawable, bool on)
{
    if (drawable)
        drawable->setMonitorCollisions(on);
}

void CWindow::addCollisionNotifier(CCollisionObserver* observer)
{
    if (collisionInspector)
        collisionInspector->addNotifier(observer);
}

void CWindow::removeCollisionNotifier(CCollisionObserver* observer)
{
    if (collisionInspector)
        collisionInspector->removeNotifier(observer);
}

void CWindow::addMonitoredObject(CGraphicsObject* drawable, bool pixelExact)
{
    if (collisionInspector)
        collisionInspector->addMonitoredObject(drawable, pixelExact);
}

void CWindow::removeMonitoredObject(CGraphicsObject* drawable)
{
    if (collisionInspector)
        collisionInspector->removeMonitoredObject(drawable);
}

void CWindow::setCollisionInspectorIfc(CCollisionInspectorIfc* inspector)
{
    if (inspector == collisionInspector)
        return;
    delete collisionInspector;
    collisionInspector = inspector;
}

// The frame

bool CWindow::domodal()
{
    // Tick runs before the application's step, and the result is true when either the application
    // ends or quit was asked for.
    Tick();
    bool applicationEnds = application && application->domodal();
    return applicationEnds || quitFlag;
}

// An inactive window does nothing at all: no drawing, no timers, no input.
int CWindow::Tick()
{
    if (!active)
        return 0;
    Redraw();
    if (secondaryDisplay)
        secondaryDisplay->redraw();
    // With a live input thread, polling happens there; otherwise the tick polls here, before the
    // timers.
    const bool threaded = hasInputThread();
    if (!threaded)
        tickPollers();
    timer->domodal();
    if (application && layers().stepAnimations)
        if (CAnimationManager* animations = application->getAnimoManagerIfc())
            layers().stepAnimations(animations);
    // The sound manager's finish reports and the music's loop reports.
    if (CWindowSoundLayer::get().soundStep)
        CWindowSoundLayer::get().soundStep(this);
    if (collisionInspector)
        collisionInspector->tick();
    // Everything input triggers runs here, after the frame's drawing and
    // timers.
    if (threaded) {
        // Holding windowLock keeps the flush from overlapping a poll on the input thread. Because
        // the mutex is recursive, handlers run by the flush can still call addIPoller or
        // removeIPoller, which take the same lock.
        std::lock_guard<std::recursive_mutex> lock(windowLock);
        flushPollers();
    } else {
        flushPollers();
    }
    return 0;
}

int CWindow::Redraw()
{
    if (!active)
        return 0;
    if (!refreshScreen || !backBuffer || !surface) {
        // Without a display nothing is drawn, but the unit's frames still
        // come (the first starts the scene's music).
        CRefreshScreen::unitFrame(refreshScreen, this);
        return 0;
    }
    const CXPoint origin = surface->GetClientOrigin();
    // A lost back buffer or screen lost the picture: all of it is drawn
    // again, not only what changed.
    platform::Surface* back = backBuffer->GetDirectDrawSurfaceInterface();
    if ((back && back->isLost()) || surface->IsLost())
        refreshScreen->Invalidate();
    bool fullRefresh = false;
    // Redraw reports whether anything was drawn, and it sets fullRefresh when the whole screen
    // must be drawn again next frame.
    if (refreshScreen->Redraw(backBuffer, surface, &fullRefresh)) {
        if (surface->IsFlippingEnabled()) {
            // The dirty list stays: once it is the whole screen, every frame
            // draws the whole back buffer that is flipped.
            surface->Flip();
        } else {
            CRefreshRegion* dirty = refreshScreen->getRefreshList();
            const int bw = backBuffer->Width(), bh = backBuffer->Height();
            std::vector<CXRect> copies;
            copies.reserve(size_t(dirty->getSize()));
            for (int i = 0; i < dirty->getSize(); ++i) {
                CXRect* entry = dirty->rectAt(i);
                // A null entry stands for the whole back buffer. Only the right and bottom edges
                // are clipped: with a 640×480 buffer, (600, 400, 700, 500) becomes (600, 400, 640,
                // 480), and a rectangle left empty is dropped.
                CXRect r = entry ? *entry : CXRect(0, 0, bw, bh);
                if (r.right > bw)
                    r.right = bw;
                if (r.bottom > bh)
                    r.bottom = bh;
                if (r.Width() > 0 && r.Height() > 0)
                    copies.push_back(r);
            }
            surface->BeginFrame();
            if (!copies.empty())
                surface->BltEach(backBuffer, origin, copies.data(), int(copies.size()));
            surface->Present();
            // The dirty list is cleared only after the copied rectangles have been presented.
            refreshScreen->validate();
        }
    }
    // Invalidating again here makes the next frame draw everything too.
    if (fullRefresh)
        refreshScreen->Invalidate();
    return 0;
}

// Pollers and the input thread

void CWindow::addIPoller(CInputPoller* poller)
{
    std::lock_guard<std::recursive_mutex> lock(windowLock);
    if (poller && !pollers->contains(poller))
        pollers->add(poller);
}

void CWindow::removeIPoller(CInputPoller* poller)
{
    std::lock_guard<std::recursive_mutex> lock(windowLock);
    pollers->remove(poller);
}

void CWindow::removeAllIPollers()
{
    std::lock_guard<std::recursive_mutex> lock(windowLock);
    pollers->removeAll();
}

void CWindow::tickPollers()
{
    // The walk runs over a snapshot, so a tick that adds or removes pollers does not disturb it.
    // The contains test skips any poller removed by an earlier tick in the same walk.
    CListSnapshot walk;
    CListSnapshot::of(*pollers, walk);
    for (int i = 0; i < walk.size(); ++i)
        if (pollers->contains(walk[i]))
            static_cast<CInputPoller*>(walk[i])->tick();
}

void CWindow::flushPollers()
{
    CListSnapshot walk;
    CListSnapshot::of(*pollers, walk);
    for (int i = 0; i < walk.size(); ++i)
        if (pollers->contains(walk[i]))
            static_cast<CInputPoller*>(walk[i])->flushSignals(true);
}

// Lock order is the reverse of OnActivateApp's (windowLock, then threadState), so windowLock is
// only tried while threadState is held; each failed try waits 1 ms with threadState released,
// letting the main thread set a stop or pause.
void CWindow::inputPollerThread()
{
    using std::chrono::milliseconds;
    std::unique_lock<std::mutex> state(threadState);
    for (;;) {
        threadWake.wait_for(state, milliseconds(16), [this] { return threadStop; });
        while (!threadStop && threadPaused)
            threadWake.wait(state);
        if (threadStop)
            return;
        // The main thread may hold the window lock while it stops this
        // thread: wait for it without blocking the stop.
        while (!windowLock.try_lock()) {
            threadWake.wait_for(state, milliseconds(1), [this] { return threadStop; });
            if (threadStop)
                return;
        }
        // threadState is released for the poll, so a stop can be set meanwhile; the join in
        // stopInputThread then waits for the poll to end.
        state.unlock();
        // A pause asked for meanwhile took the lock first: no poll after it.
        if (!threadPaused)
            tickPollers();
        windowLock.unlock();
        state.lock();
    }
}

void CWindow::stopInputThread()
{
    // When no thread was started, or it has already been joined (OnDestroy, then the destructor),
    // this returns at once.
    if (!inputThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> state(threadState);
        threadStop = true;
    }
    threadWake.notify_all();
    inputThread.join();
}

int CWindow::OnActivateApp(bool on)
{
    // A repeated notice of the same state is ignored, so pause and focus handlers run once per
    // change.
    if (on == active)
        return 0;
    active = on;
    if (!on) {
        {
            // Taken after any poll in progress: none follows.
            std::lock_guard<std::recursive_mutex> lock(windowLock);
            std::lock_guard<std::mutex> state(threadState);
            threadPaused = true;
        }
        if (refreshScreen)
            refreshScreen->onFocusOff();
        if (layers().resetScriptMouse)
            layers().resetScriptMouse(false);
    } else {
        if (refreshScreen)
            refreshScreen->onFocusOn();
        if (layers().restoreScriptMouse)
            layers().restoreScriptMouse();
        {
            std::lock_guard<std::mutex> state(threadState);
            // Unpausing takes only threadState; the notify wakes the thread from its paused wait.
            threadPaused = false;
        }
        threadWake.notify_all();
    }
    return 0;
}

int CWindow::OnCreate()
{
    // With no unit given, timer 0 is registered to the window itself, every 1 ms.
    SetTimer(0, 1);
    return 0;
}

int CWindow::OnDestroy()
{
    // The thread is stopped before quit() so no poll overlaps the shutdown.
    stopInputThread();
    quit();
    return 0;
}

bool CWindow::OnExit() { return application ? application->OnExit() : true; }

int CWindow::OnMove(int x, int y)
{
    // Moves are followed only in window mode, and the whole screen is redrawn at the new origin.
    if (windowMode && refreshScreen) {
        refreshScreen->SetPosition(x, y);
        refreshScreen->Invalidate();
    }
    return 0;
}

// Services of the screen, timers and paths

void CWindow::Invalidate()
{
    if (refreshScreen)
        refreshScreen->Invalidate();
}

void CWindow::Invalidate(CXRect* rect)
{
    if (refreshScreen)
        refreshScreen->Invalidate(rect);
}

void CWindow::Invalidate(CGraphicsObject* drawable)
{
    if (refreshScreen)
        refreshScreen->Invalidate(drawable);
}

void CWindow::SetBackground(CGraphicsObject* drawable)
{
    if (refreshScreen)
        refreshScreen->SetBackground(drawable);
}

void CWindow::SetBackground(CColor* colour)
{
    if (refreshScreen)
        refreshScreen->SetBackground(colour);
}

void CWindow::SetBackground(const CXString& fileName)
{
    if (refreshScreen)
        refreshScreen->SetBackground(fileName);
}

CXString CWindow::GetSoundFXFullPath(const CXString& name)
{
    // Without a sound-effects path, the name is returned unchanged; otherwise the two are joined
    // with a backslash.
    if (!soundFXPath.IsString())
        return name;
    return soundFXPath + "\\" + name;
}

void CWindow::StartMusic(const CXString& fileName, bool loop)
{
    if (!soundOn || !musicOn || !musicPlayer)
        return;
    // The name is taken relative to the root path. If that file is already playing (compared
    // without case), nothing changes, so asking for the same music again does not restart it.
    CXString path = CWindowPaths::getRootPath() + fileName;
    if (musicPlayer->isPlaying() && musicPlayer->getFileName().equalsIgnoreCase(path))
        return;
    musicPlayer->stop();
    musicPlayer->play(path, loop);
}

void CWindow::StopMusic()
{
    if (musicPlayer)
        musicPlayer->stop();
}

bool CWindow::isMusicPlaying() { return musicPlayer && musicPlayer->isPlaying(); }

// Without a player or a stream, this reports -10000.
int CWindow::getMusicVolume() { return musicPlayer && musicPlayer->hasStream() ? musicPlayer->getVolume() : -10000; }

void CWindow::setMusicVolume(int volume)
{
    if (musicPlayer)
        musicPlayer->setVolume(volume);
}

void CWindow::setMusicPan(int pan)
{
    if (musicPlayer)
        musicPlayer->setPan(pan);
}

void CWindow::setMusicFreq(int frequency)
{
    if (musicPlayer)
        musicPlayer->setFreq(frequency);
}

// The CPrinter constructor does all the printing; the object ends as soon as it returns.
void CWindow::print(const CXRect& rect) { CPrinter printer(this, rect); }

CXRect CWindow::getBoundingBox(CGraphicsObject* drawable) { return drawable ? drawable->GetBoundingBox() : CXRect(); }

void CWindow::SetTimer(int id, unsigned int milliseconds, CTimerUnit* unit, bool onlyWhileActive)
{
    // onlyWhileActive is passed on only with a unit; timers that go to the window itself use the
    // timer's default.
    if (unit)
        timer->add(id, milliseconds, unit, onlyWhileActive);
    else
        timer->add(id, milliseconds, static_cast<CTimerWindow*>(this));
}

void CWindow::KillTimer(int id) { timer->remove(id); }

CWindow* CWindow::getWindow() { return theWindow; }
void CWindow::setPaused(bool on) { pausedFlag = on; }
bool CWindow::isPaused() { return pausedFlag; }
CXString CWindow::getExePath() { return CWindowPaths::getExePath(); }
CXString CWindow::getRootPath() { return CWindowPaths::getRootPath(); }
void CWindow::setCDPath(const CXString& path) { CWindowPaths::setCDPath(path); }
CXString CWindow::getCDPath() { return CWindowPaths::getCDPath(); }
// Log lines sent through setLogSink are discarded.
void CWindow::toLog(const CXString&, bool) {}
