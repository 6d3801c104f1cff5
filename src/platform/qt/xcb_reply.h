// An xcb reply, freed with free() as xcb asks, on every way out.
#pragma once

#include <cstdlib>
#include <memory>

namespace drovik::qt {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace drovik::qt
