#pragma once
// Pointer and key input as the game sees it: mouse and touch are one pointer. The frame loop feeds
// raw events; routers (the UI event system first, then 2D colliders) decide who takes them.

#include <functional>
#include <vector>

#include "engine/Math.h"

namespace engine {

/// One pointer event. Positions are screen pixels with the origin at the bottom left, y up.
struct PointerEvent {
    Vec2 position;          ///< where the pointer is now
    Vec2 pressPosition;     ///< where it went down
    Vec2 delta;             ///< movement since the previous event
    bool dragging = false;  ///< moved beyond the drag threshold since it went down
};

/// A layer of pointer handling. Routers are asked in descending `priority()`; the first whose
/// `PointerDown` returns true owns that press: it alone gets the moves, the frames and the release.
class PointerRouter {
public:
    virtual ~PointerRouter() = default;
    virtual int priority() const = 0;
    /// The pointer went down; return true to take the press.
    virtual bool PointerDown(const PointerEvent& e) = 0;
    /// The pointer moved while this router owns the press.
    virtual void PointerMove(const PointerEvent&) {}
    /// Every frame while this router owns the press, from the frame after the press on (after that
    /// frame's moves); a press released within its own frame gets none.
    virtual void PointerHeld(const PointerEvent&) {}
    /// The pointer went up (or the press was cancelled) while this router owns the press.
    virtual void PointerUp(const PointerEvent&) {}
    /// Whether something of this router lies under `screenPosition` (the UI answers for itself).
    virtual bool IsOver(Vec2 /*screenPosition*/) const { return false; }
    /// Whether this router stands for the user interface (see Input::IsPointerOverUI).
    virtual bool isUserInterface() const { return false; }
};

enum class Key { Back };

/// Who is offered the back key, first to last: what the host shows over the game (its adverts, pages and
/// questions), then the topmost popup, then the scene's own answer.
enum class BackLayer { kHostOverlay, kPopup, kScene };

/// Main thread only. The state is global because there is one pointer and one keyboard per app.
class Input {
public:
    // Queries ------------------------------------------------------------------------------------
    static Vec2 pointerPosition();
    static bool pointerHeld();
    /// True when a UI element lies under the pointer.
    static bool IsPointerOverUI();
    /// True when some pointer event arrived this frame (the loop stays at full rate then).
    static bool hadActivity();
    /// Movement in pixels after which a press counts as a drag.
    static constexpr float kDragThreshold = 10;

    // The back key (Escape on the desktop, the Android back key) -----------------------------------
    /// Adds a handler of the back key at `layer`; it returns true when it takes the key. A press goes
    /// down the chain layer by layer (BackLayer's order), within a layer to the handler added last
    /// first, and stops at the first handler that takes it. Hold the id to remove the handler.
    static int AddBackHandler(BackLayer layer, std::function<bool()> handler);
    /// Removes a handler; an id that is gone (or was never given) is ignored.
    static void RemoveBackHandler(int id);

    // Routers ------------------------------------------------------------------------------------
    /// Registers a router (not owned; remove it before destroying it). Adding one twice is ignored.
    static void AddRouter(PointerRouter* router);
    /// Unregisters a router; a press it owns then gets no further events.
    static void RemoveRouter(PointerRouter* router);

    // Fed by the frame loop ----------------------------------------------------------------------
    /// Starts a frame: clears the per-frame key and activity state.
    static void BeginFrame();
    /// Screen pixels, bottom-left origin. A down while the pointer is already held releases the first
    /// press before the new one starts.
    static void PointerDown(Vec2 screenPosition);
    /// Moves the pointer; the owner of a press (if any) gets PointerMove.
    static void PointerMove(Vec2 screenPosition);
    /// Ends the press; its owner gets PointerUp. Ignored (apart from the position) when nothing is held.
    static void PointerUp(Vec2 screenPosition);
    /// A press of `key`: the back key goes down the chain of back handlers at once. Handlers may add and
    /// remove handlers (themselves included) meanwhile: the press goes on to those that were there when
    /// it came and still are.
    static void KeyDown(Key key);
    /// Sends the held-pointer frame to the router owning the press (once per frame, after the events;
    /// not in the frame the press began).
    static void DispatchHeld();
    /// Forgets every router, every back handler and the pointer state (tests, shutdown).
    static void Reset();
};

}  // namespace engine
