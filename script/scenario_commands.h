// The scenario core opcodes 0-54: message paging with its read history
// and backlog, pictures, characters, faces, clips, effects, sound and
// movies, chapter titles and save points.
#pragma once
#include <cstdint>

#include "script/script_vm.h"

constexpr uint32_t kScenarioCoreCount = 55;
constexpr uint32_t kBacklogSize = 1024;
constexpr uint32_t kMessageTextSize = 260;
constexpr uint32_t kListRowMax = 5;

// The message paging state (outside ScriptState).
struct MessagePaging {
  char text[kMessageTextSize];
  uint32_t textLength;
  uint8_t lineIndex;
  uint8_t pageOpen;
};
MessagePaging& GetMessagePaging();
// Lines of a page: the main lines, doubled with annotation lines; kept
// within the window's six lines.
uint32_t MessageLinesPerPage();

// Backlog of page starts.
struct Backlog {
  uint32_t offsets[kBacklogSize + 1];  // the last: the position the backlog was entered at
  uint32_t count;
  uint32_t cursor;
  uint32_t active;
};
Backlog& GetBacklog();
uint32_t BacklogBack();
uint32_t BacklogForward();

// The look-ahead scan: the next opcode 11 or 0 from the scenario position
// (0xFFFF when none lies inside the loaded bytes).
uint32_t ScanScenarioAhead();

const ScriptHandler* ScenarioCoreTable();
// Game commands 0x40-0x78 (game_commands.cpp).
constexpr uint32_t kGameCommandCount = 0x79 - 0x40;
const ScriptHandler* GameCommandTable();
