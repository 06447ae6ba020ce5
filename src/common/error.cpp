/*
 * Builds chained errors: wrap and join fold the causes' text into the new message and keep each
 * cause as a shared immutable node that hasErrno can search.
 */
#include "common/error.h"

#include <cstring>

namespace lx {

Error Error::wrap(std::string prefix, Error cause) {
  Error e(std::move(prefix) + cause.text());
  e.causes_.push_back(std::make_shared<const Error>(std::move(cause)));
  return e;
}

Error Error::join(Error first, Error second) {
  Error e(first.text() + "\n" + second.text());
  e.causes_.push_back(std::make_shared<const Error>(std::move(first)));
  e.causes_.push_back(std::make_shared<const Error>(std::move(second)));
  return e;
}

Error Error::fromErrno(const std::string& op, const std::string& path, int err) {
  Error e(op + " " + path + ": " + std::strerror(err));
  e.errno_ = err;
  return e;
}

bool Error::hasErrno(int err) const {
  // Checks this node, then recurses into each cause in order.
  if (errno_ == err) return true;
  for (const auto& c : causes_)
    if (c->hasErrno(err)) return true;
  return false;
}

}  // namespace lx
