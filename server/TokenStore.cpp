/*
 * Issues random access tokens and checks them against an in-memory table. expiry_ decides whether
 * a token is valid, while order_ remembers which came first; both change together under mutex_.
 * Expired entries stay until an Issue at capacity clears them, so Size may count them.
 */
#include "server/TokenStore.h"

#include <random>

namespace sprout::server {

// Two digits per byte, so 16 bytes give 32. Each thread has its own device and needs no lock.
std::string RandomHex(std::size_t bytes) {
    // std::random_device reads the kernel's generator on Linux (getrandom), fit for tokens.
    static thread_local std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned value = device() & 0xffu;
        out.push_back(kDigits[value >> 4]);
        out.push_back(kDigits[value & 0xfu]);
    }
    return out;
}

TokenStore::TokenStore(std::chrono::seconds lifetime, std::size_t capacity)
    : lifetime_(lifetime), capacity_(capacity == 0 ? 1 : capacity) {}

std::string TokenStore::Issue() {
    // The shape of the real service's tokens: "24.<hex>.<lifetime>.<issued>.<hex>".
    auto now = Clock::now();
    std::string token = "24." + RandomHex(16) + "." + std::to_string(lifetime_.count()) + "." +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()) +
                        "." + RandomHex(8);
    // The token is built before locking, so the lock covers only the tables.
    std::lock_guard lock(mutex_);
    if (expiry_.size() >= capacity_)
        DropLocked(now);
    expiry_[token] = now + lifetime_;
    order_.push_back(token);
    return token;
}

bool TokenStore::IsValid(const std::string& token) const {
    if (token.empty())
        return false;
    std::lock_guard lock(mutex_);
    auto it = expiry_.find(token);
    // Expiry is on the steady clock, so a change of the wall clock doesn't shift it. The expiry
    // instant itself is already invalid.
    return it != expiry_.end() && Clock::now() < it->second;
}

std::size_t TokenStore::Size() const {
    std::lock_guard lock(mutex_);
    return expiry_.size();
}

// The caller holds mutex_, which one thread can't lock twice. With capacity 3, A expired and B and
// C live, the first loop erases A from expiry_ and the second only pops its name from order_; with
// all three live, the second drops A from both.
void TokenStore::DropLocked(Clock::time_point now) {
    for (auto it = expiry_.begin(); it != expiry_.end();) {
        if (it->second <= now)
            it = expiry_.erase(it);
        else
            ++it;
    }
    // Tokens share one lifetime, so issue order is expiry order.
    while (!order_.empty() && (expiry_.size() >= capacity_ || !expiry_.count(order_.front()))) {
        expiry_.erase(order_.front());
        order_.pop_front();
    }
}

}  // namespace sprout::server
