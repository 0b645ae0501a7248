/*
 * Keeps the current advertising service in a function-local static and makes a LocalAdService on
 * first use if none is there.
 */
#include "platform/RewardedVideo.h"

#include "platform/LocalRewardedVideo.h"

namespace platform {

namespace {
std::unique_ptr<IAdService>& Current() {
    static std::unique_ptr<IAdService> service;
    return service;
}
}  // namespace

IAdService& Ads::service() {
    auto& s = Current();
    if (!s) s = std::make_unique<LocalAdService>();
    return *s;
}

void Ads::Install(std::unique_ptr<IAdService> service) {
    // After a null is installed, the next service() call builds a local one.
    Current() = std::move(service);
}

void Ads::Reset() {
    Current() = std::make_unique<LocalAdService>();
}

}  // namespace platform
