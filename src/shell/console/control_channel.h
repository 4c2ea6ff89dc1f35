// The seam between the crew's console and the frame loop. The console's
// server threads hand in commands as text ("add 5:00", checked only for
// shape) and wait, bounded, for each answer; the frame loop takes them
// between frames, answers each, and publishes what the show is doing now.
//
// The frame loop never waits here: it only tries the lock, and whatever it
// could not hand over (answers, the status) stays in its own hands until its
// next call. The server threads hold the lock only to move a few pointers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What the show is doing, as the frame loop last published it.
enum class ConsoleShowState { Playing, Held, Ending, Ended };

// One stretch of the plan: show time and the music it plays there, seconds.
struct ConsoleStretch {
    double showFrom = 0;
    double showTo = 0;
    double musicFrom = 0;
    double musicTo = 0;
    std::string what;  // "the opening and the announcement", "pass 2, cut: ..."
};

struct ConsoleStatus {
    double timeLeft = 0;   // seconds to the break's end, as the clock counts them
    std::string breakEnd;  // the local time it ends, "HH:MM:SS"; empty: not fitted
    ConsoleShowState state = ConsoleShowState::Playing;
    double showTime = 0;  // seconds since the first frame
    int64_t pass = 0;     // of the loop section, from 1; 0 outside it
    int64_t passes = 0;   // as the plan has them now
    std::string scene;    // what the hall sees
    std::vector<ConsoleStretch> plan;
};

// What a command handed to the frame loop is: one of the break's commands
// ("add 5:00"), or the scroller's new message (its UTF-8 text).
enum class ConsoleCommandKind { Break, Message };

// A command handed to the frame loop: its text and who sent it (an address).
struct ConsoleCommand {
    uint64_t id = 0;
    std::string text;
    std::string from;
    ConsoleCommandKind kind = ConsoleCommandKind::Break;
};

// The frame loop's answer: done (`said`: what the show now does), or
// refused with the reason, nothing changed.
struct ConsoleAnswer {
    bool done = false;
    std::string said;
};

class ControlChannel {
public:
    explicit ControlChannel(size_t capacity = 16) : capacity_(capacity) {}

    // The frame loop's side, once a frame or so. The commands that have come,
    // oldest first; none when a server thread holds the lock right now.
    std::vector<ConsoleCommand> TakeCommands();
    // Each taken command gets one answer; it reaches the console with the
    // next Publish, beside the status that follows from it.
    void Answer(uint64_t id, ConsoleAnswer answer);
    void Publish(ConsoleStatus status);

    // The console's side. Queues a command; nothing when the queue is full.
    std::optional<uint64_t> Submit(std::string text, std::string from,
                                   ConsoleCommandKind kind = ConsoleCommandKind::Break);
    // Takes back a command the frame loop has not taken yet: true when it
    // never will.
    bool Withdraw(uint64_t id);
    // The status last published and when; null before the first.
    struct Published {
        std::shared_ptr<const ConsoleStatus> status;
        std::chrono::steady_clock::time_point at;
    };
    Published Latest() const;
    // The answers published since the last call, waiting up to `timeout`
    // for the first when there are none.
    std::vector<std::pair<uint64_t, ConsoleAnswer>> WaitForAnswers(
        std::chrono::steady_clock::duration timeout);
    // Ends a wait at once (the console is closing, or has a new deadline).
    void Wake();

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    // Under the lock.
    std::deque<ConsoleCommand> queue_;
    uint64_t lastId_ = 0;
    Published latest_;
    std::vector<std::pair<uint64_t, ConsoleAnswer>> answers_;
    bool woken_ = false;
    // The frame loop's own, never locked.
    std::vector<std::pair<uint64_t, ConsoleAnswer>> unsent_;
    std::shared_ptr<const ConsoleStatus> unsentStatus_;
};
