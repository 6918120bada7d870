#include "BurpEngine.h"

#include <algorithm>
#include <cmath>

int vowelIndexFor (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    // Limit first so that lround never sees a value it cannot represent.
    const float limited = std::clamp (value, -1.0f, 2.0f);
    return (int) std::clamp (std::lround (limited * 4.0f), 0L, 4L);
}
