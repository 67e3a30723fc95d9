// The process-wide periodic timer: one thread counts ticks of 100 ms and, for up to 100
// subscriptions, posts message 35869 (wParam: the subscription's id) to a message target or has a
// callback called on a second thread.
#pragma once

#include <any>
#include <memory>

#include "platform/base/WinTypes.h"

// What the timer delivers to. `deliver` must only post (the timer's slots are locked meanwhile);
// a target that answers `isAlive` false is dropped on its next tick without a delivery.
class TicTimerTarget {
public:
    virtual ~TicTimerTarget() = default;
    virtual void deliver(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool isAlive() const = 0;
};

constexpr UINT kTicTimerMessage = 35869;
constexpr int kTicTimerSlots = 100;

// Called on the timer's dispatcher thread with the subscription's id and its own copy of the data
// given at subscription. It must not subscribe or cancel.
using TicTimerCallback = void (*)(int id, const std::any& data);

// Subscribes `target` (keyed by target and id) or `callback` (keyed by callback and id) for a
// delivery every `periodMs`, rounded to whole ticks (below 50 ms: every tick). Subscribing the same
// key again updates its slot. False for a target that is no longer alive, when all slots are taken
// (reported) or after the timer was terminated (reported). The first subscription starts the timer.
bool TicTimerSubscribe(TicTimerCallback callback, std::shared_ptr<TicTimerTarget> target, int id, int periodMs,
                       std::any callbackData = {});
// Ends the subscription with that key, with a pending call of it; false when there is none.
bool TicTimerCancel(TicTimerCallback callback, const std::shared_ptr<TicTimerTarget>& target, int id);
bool subscribeTicTimerTarget(std::shared_ptr<TicTimerTarget> target, int id, int periodMs);
bool cancelTicTimerTarget(const std::shared_ptr<TicTimerTarget>& target, int id);

// Stops the timer for the rest of the process (also done at exit). A timer thread that has not
// ended within 5000 ms ends the process with exit code 1.
void TicTimerTerminate();

// For tests: terminates the timer and lets the next subscription start a new one.
void resetTicTimerForTests();
