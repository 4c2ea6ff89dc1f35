/*
 * Passes commands from the console's server threads to the frame loop, and answers and status
 * back, all under one mutex. Submit, Withdraw, Latest and WaitForAnswers lock outright, while the
 * frame loop's TakeCommands and Publish only try the lock. Answer therefore buffers locally, and
 * Publish carries the buffered answers over together with the new status when it gets the lock.
 * WaitForAnswers sleeps on a condition variable that Publish (when it handed answers over) and
 * Wake notify.
 */
#include "shell/console/control_channel.h"

#include <algorithm>
#include <utility>

std::vector<ConsoleCommand> ControlChannel::TakeCommands() {
    std::vector<ConsoleCommand> taken;
    std::unique_lock lock(mutex_, std::try_to_lock);
    // When the try fails, nothing is returned and the commands stay queued for the next call.
    if (!lock.owns_lock() || queue_.empty()) return taken;
    taken.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    return taken;
}

void ControlChannel::Answer(uint64_t id, ConsoleAnswer answer) {
    unsent_.emplace_back(id, std::move(answer));
}

void ControlChannel::Publish(ConsoleStatus status) {
    // Made outside the lock: the server threads never wait for an allocation.
    unsentStatus_ = std::make_shared<const ConsoleStatus>(std::move(status));
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    // When the try fails, the status waits in unsentStatus_ and the next Publish replaces it, so
    // only the newest status is handed over.
    latest_ = {std::move(unsentStatus_), std::chrono::steady_clock::now()};
    const bool anyAnswer = !unsent_.empty();
    for (auto& answer : unsent_) answers_.push_back(std::move(answer));
    unsent_.clear();
    lock.unlock();
    if (anyAnswer) answered_.notify_all();
}

std::optional<uint64_t> ControlChannel::Submit(std::string text, std::string from,
                                               ConsoleCommandKind kind) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= capacity_) return std::nullopt;
    // lastId_ is incremented first, so the first id is 1 and 0 never names a command.
    queue_.push_back({++lastId_, std::move(text), std::move(from), kind});
    return lastId_;
}

bool ControlChannel::Withdraw(uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(queue_.begin(), queue_.end(),
                     [&](const ConsoleCommand& command) { return command.id == id; });
    if (found == queue_.end()) return false;
    queue_.erase(found);
    return true;
}

ControlChannel::Published ControlChannel::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

std::vector<std::pair<uint64_t, ConsoleAnswer>> ControlChannel::WaitForAnswers(
    std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, timeout, [&] { return !answers_.empty() || woken_; });
    // Cleared whether or not a wake ended this wait, so one Wake ends at most the wait in progress
    // or the next one.
    woken_ = false;
    return std::exchange(answers_, {});
}

void ControlChannel::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    answered_.notify_all();
}
