// The system clock: local date and time, and the seed's milliseconds.
#pragma once

#include "platform/services.h"

namespace potamop {

class SystemClock : public Clock {
 public:
  DateTime LocalNow() override;
  std::uint32_t MillisecondsSinceMidnightUtc() override;
};

}  // namespace potamop
