#pragma once
// What a kept packet needs of its data socket to write itself again.

#include <cstdint>

#include "platform/core/Value.h"

class qmxSendPackageWriter {
 public:
  virtual ~qmxSendPackageWriter() = default;

  // Writes the packet under the tag; the tag when it was handed to the connection, 0 when
  // not (no connection yet: the socket starts one).
  virtual int64_t onSendHostData(const platform::Data& packet, int64_t tag) = 0;
  // The server kind, for traces.
  virtual int getnTranstype() const = 0;
  // The number traced as the socket's identity (its object id).
  virtual uint64_t writerIdentity() const = 0;
};
