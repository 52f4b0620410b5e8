// A turn random source for the rules' tests: hands out the given values in
// order, then zeros, and counts the reseeds it is asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "campaign/turn_rules.h"

class ScriptedRandom : public TurnRandom {
public:
  explicit ScriptedRandom(std::vector<uint32_t> values = {}) : values(std::move(values)) {}
  void Reseed() override { ++reseeds; }
  uint32_t Next() override { return next < values.size() ? values[next++] : 0; }
  std::vector<uint32_t> values;
  size_t next = 0;
  uint32_t reseeds = 0;
};
