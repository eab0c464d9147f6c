#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace tmorph {

// The cheapest of candidates weighed one at a time. A candidate takes the
// place of the one kept only where it costs less, so that of equal costs the
// first stays; a caller with another way of breaking ties asks tiedWith()
// and keeps the candidate itself.
template <typename Candidate>
class Cheapest {
public:
    template <typename Weighed>
    void consider(Weighed&& candidate, std::size_t cost) {
        if (beatenBy(cost)) keep(std::forward<Weighed>(candidate), cost);
    }

    bool beatenBy(std::size_t cost) const { return !best_ || cost < cost_; }
    bool tiedWith(std::size_t cost) const { return best_ && cost == cost_; }
    template <typename Weighed>
    void keep(Weighed&& candidate, std::size_t cost) {
        best_ = std::forward<Weighed>(candidate);
        cost_ = cost;
    }

    bool found() const { return best_.has_value(); }
    Candidate& best() { return *best_; }
    const Candidate& best() const { return *best_; }
    std::optional<Candidate> take() { return std::move(best_); }
    // What a later candidate must not exceed to be worth weighing; no bound
    // before the first.
    std::size_t bound() const { return best_ ? cost_ : std::string::npos; }

private:
    std::optional<Candidate> best_;
    std::size_t cost_ = 0;
};

}  // namespace tmorph
