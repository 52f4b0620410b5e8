// Scenario core opcodes: message pages, pictures, characters, faces,
// effects, sound, movies, chapter titles and save points. A command that
// waits parks a resume function that ends once its layer is idle.
#include "script/scenario_commands.h"

#include <cstring>
#include <string_view>

#include "engine/input.h"
#include "engine/scramble.h"
#include "platform/sjis.h"
#include "script/message_window.h"
#include "script/scene_glue.h"
#include "script/script_commands.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "script/script_waits.h"

namespace {

// Runs the scenario opcodes: a handler reads its arguments from the script in their stored order,
// passes them to the scene through the ORB_ functions and, where the effect takes time, parks a
// resume function. Message lines meet in g_Paging, which ScnMessage and OpEmptyLine fill and
// ScnWaitPage or ScnClearPage empties for the next page. Page starts go into g_Backlog, and
// BacklogBack and BacklogForward replay them by moving scenarioPos. ScenarioTables then hands out
// a reduced handler table as long as the backlog is active.
MessagePaging g_Paging;
// Slots 0 to count - 1 hold page starts, oldest first. While active is set, slot count holds the
// position to return to and cursor names the page being shown.
Backlog g_Backlog;

// List rows of opcodes 45-47.
struct ListRow {
  char label[256];
  // Scenario position that ResumeList jumps to when this row is chosen.
  uint32_t target;
};
ListRow g_ListRows[kListRowMax];
uint32_t g_ListCount = 0;

ScriptState& S() { return GetScriptState(); }
bool InBacklog() { return g_Backlog.active != 0; }

// Reads a string argument into a buffer of its own size.
template <size_t N>
uint32_t ReadText(char (&dst)[N]) {
  // N comes from the array type, so the limit passed on cannot differ from the buffer. The result
  // is the length read, which ScnMessage needs for unscrambling.
  return ReadArgString(dst, N);
}

// ---- Waits: each resume function parks itself until its condition holds ----

constexpr ScriptHandler kWaitWindow = ResumeUntil<ORB_IsMessageWindowIdle>;
constexpr ScriptHandler kWaitBG = ResumeUntil<ORB_IsBGIdle>;
constexpr ScriptHandler kWaitScroll = ResumeUntil<ORB_IsBGScrollIdle>;
constexpr ScriptHandler kWaitChara = ResumeUntil<ORB_IsCharaIdle>;
constexpr ScriptHandler kWaitEffect = ResumeUntil<ORB_IsScreenEffectIdle>;
constexpr ScriptHandler kWaitKey = ResumeUntil<ORB_WaitOrKey>;
constexpr ScriptHandler kWaitSE = ResumeUntil<ORB_IsSEStopped>;
constexpr ScriptHandler kWaitBGM = ResumeUntil<ORB_IsBGMStopped>;
constexpr ScriptHandler kWaitMovie = ResumeUntil<ORB_IsMovieDone>;

// ---- Paging ----

uint32_t LinesPerPage() { return MessageLinesPerPage(); }

// Clearing pageOpen makes this run once per page: both callers test the flag first, so a page
// ended by its last line is not ended again by the wait.
void PageEnd() {
  ORB_OnMessagePageEnd();
  g_Paging.pageOpen = 0;
}

// Count stays below kBacklogSize, which leaves slot count free for the return position that
// BacklogBack writes there.
void RecordPageStart() {
  Backlog& b = g_Backlog;
  const uint32_t offset = CurrentInstructionOffset();
  const uint32_t last = b.count ? b.offsets[(b.count - 1) % kBacklogSize] : 0xFFFFFFFF;
  // The same message run twice in a row, for instance after a jump back to it, takes one slot.
  if (last == offset) return;
  b.offsets[b.count % kBacklogSize] = offset;
  b.count = (b.count + 1) % kBacklogSize;
  b.cursor = b.count;
}

}  // namespace

MessagePaging& GetMessagePaging() { return g_Paging; }
Backlog& GetBacklog() { return g_Backlog; }

uint32_t MessageLinesPerPage() {
  // 0 main lines would make "the last line" of a page underflow: it is one.
  // Above that the script's count stands as far as the window has lines,
  // so no text is handed to a line the window refuses.
  uint32_t lines = S().linesPerPage;
  if (lines < 1) lines = 1;
  if (S().annotationLines) lines *= 2;
  // With annotation lines, 2 script lines give 4 window lines, 4 give 8 cut to 6, and 0 gives 1
  // doubled to 2.
  return lines < MessageWindow::kLines ? lines : MessageWindow::kLines;
}

void ResetMessagePaging() {
  g_Paging.lineIndex = 0;
  g_Paging.pageOpen = 0;
  g_Paging.text[0] = '\0';
  g_Paging.textLength = 0;
  g_Backlog.count = 0;
  g_Backlog.cursor = 0;
  // The flag is tested before it is cleared, so the window leaves its backlog drawing only if it
  // was in it.
  if (g_Backlog.active) CurrentStoryTarget().SetBacklogMode(0);
  g_Backlog.active = 0;
  ORB_HideAllCharas(0, 0);
}

uint32_t ScnMessage() {
  const uint32_t len = ReadText(g_Paging.text);
  UnscrambleBytes(reinterpret_cast<uint8_t*>(g_Paging.text), len);
  // An unscrambled zero byte would cut the text short; the length says where it ends.
  g_Paging.textLength = uint32_t(strnlen(g_Paging.text, len));
  // A faulted read shows nothing and leaves lineIndex alone, so no page is opened, cleared or
  // recorded for it.
  if (ScriptFaulted()) return kStepFrameDone;
  if (g_Paging.lineIndex == 0) {
    g_Paging.pageOpen = 1;
    ORB_ClearMessage();
    // A page replayed from the backlog must not be recorded: that would move count and overwrite
    // the return position kept in its slot.
    if (!InBacklog()) {
      if (S().mode == kScriptScenario) {
        S().pageReadBefore = uint8_t(RecordMessageRead(S().scenarioPos));
        RecordPageStart();
      }
      ORB_OnScriptEvent(1, CurrentInstructionOffset());
    }
  }
  ORB_ShowMessage(g_Paging.text, g_Paging.lineIndex);
  if (g_Paging.lineIndex + 1u < LinesPerPage()) {
    ++g_Paging.lineIndex;
    return kStepFrameDone;
  }
  if (g_Paging.pageOpen) {
    PageEnd();
    return Park(ScnWaitPage, kStepWaiting);
  }
  return kStepFrameDone;
}

// Serves both as opcode 2 and as the resume function parked by ScnMessage. With lineIndex 0 there
// is no page to wait for and it ends at once.
uint32_t ScnWaitPage() {
  if (g_Paging.lineIndex == 0) {
    SetResumeCallback(nullptr);
    return kStepFrameDone;
  }
  // Leaves the backlog in one go. With count 5 and cursor 2, three forward steps bring the cursor
  // to 5, where active drops and scenarioPos gets the saved position.
  if (InBacklog() && CurrentStoryTarget().BacklogReturnPressed()) {
    while (InBacklog()) BacklogForward();
    return kStepFrameDone;
  }
  if (!ORB_WaitMessageAdvance()) {
    // Still open here means opcode 2 came before the last line. ScnMessage has already stepped
    // lineIndex past the last text, so the filling starts at the first unused line.
    if (g_Paging.pageOpen) {
      // A page cut short: its remaining lines are shown empty.
      for (uint32_t line = g_Paging.lineIndex; line < LinesPerPage(); ++line) ORB_ShowMessage("", line);
      PageEnd();
    }
    return Park(ScnWaitPage, kStepWaiting);
  }
  // In the backlog an advance does not let the script run on; the page stays until BacklogBack,
  // BacklogForward or the return input moves it.
  if (InBacklog()) return Park(ScnWaitPage, kStepWaiting);
  g_Paging.lineIndex = 0;
  ORB_ClearMessage();
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

// Drops a page without PageEnd. As pageOpen and lineIndex are both zeroed, a wait that follows
// ends at once and the next message opens a new page.
uint32_t ScnClearPage() {
  g_Paging.lineIndex = 0;
  g_Paging.text[0] = '\0';
  g_Paging.textLength = 0;
  g_Paging.pageOpen = 0;
  ORB_ClearMessage();
  return kStepFrameDone;
}

// Entering the backlog keeps the current position in the slot after the
// newest page start, where stepping forward leaves the backlog again.
uint32_t BacklogBack() {
  Backlog& b = g_Backlog;
  if (b.count == 0) return 0;
  // With count 5 the first step stores the current position in slot 5, sets the cursor to 5 and
  // then lowers it to 4, the newest page. Later steps must not store again, or the way back would
  // be lost.
  if (!b.active) {
    b.active = 1;
    CurrentStoryTarget().SetBacklogMode(1);
    b.offsets[b.count] = S().scenarioPos;
    b.cursor = b.count;
  }
  // At the oldest page the cursor stays at 0 and that page is run again.
  if (b.cursor > 0) --b.cursor;
  // The parked wait belongs to the page being left; dropping it lets the script run from the new
  // scenarioPos.
  SetResumeCallback(nullptr);
  g_Paging.lineIndex = 0;
  g_Paging.pageOpen = 0;
  S().scenarioPos = b.offsets[b.cursor];
  return 1;
}

uint32_t BacklogForward() {
  Backlog& b = g_Backlog;
  if (!b.active) return 0;
  SetResumeCallback(nullptr);
  g_Paging.lineIndex = 0;
  g_Paging.pageOpen = 0;
  // Reaching count means stepping past the newest page, so the slot read below holds the position
  // saved on entry, not a page start.
  if (++b.cursor >= b.count) {
    b.active = 0;
    CurrentStoryTarget().SetBacklogMode(0);
    b.cursor = b.count;
  }
  S().scenarioPos = b.offsets[b.cursor];
  return 1;
}

// Walks the instructions from scenarioPos without running them or following jumps, and returns 11
// (OpLoadBG) or 0 (ScnEnd), whichever comes first. The result is 0xFFFF if the buffer ends or an
// instruction is cut short before that.
uint32_t ScanScenarioAhead() {
  const uint8_t* code = ScriptScenarioBuffer();
  const uint32_t size = ScriptScenarioSize();
  uint32_t pos = S().scenarioPos;
  // Subtracting from size instead of adding to pos keeps the test from wrapping round; pos <= size
  // must come first for the same reason.
  while (pos <= size && size - pos >= 4) {
    const uint32_t op = uint32_t(code[pos]) | uint32_t(code[pos + 1]) << 8;
    const uint32_t n = code[pos + 2];
    if (op == 11 || op == 0) return op;
    if (size - pos - 4 < n) break;
    // The header takes 4 bytes: a low-byte-first opcode, the argument length and one byte not
    // looked at here. With 6 argument bytes, position 100 leads to 110.
    pos += n + 4;
  }
  return 0xFFFF;
}

namespace {

// ---- Opcodes ----

uint32_t OpEmptyLine() {
  // An annotated main line takes two window lines, so an empty one must blank both to keep the
  // pairs in step.
  const uint32_t lines = S().annotationLines ? 2 : 1;
  for (uint32_t i = 0; i < lines; ++i) ORB_ShowMessage("", g_Paging.lineIndex + i);
  // The window refuses lines past its sixth; the index stays a byte.
  const uint32_t next = g_Paging.lineIndex + lines;
  g_Paging.lineIndex = uint8_t(next < 6 ? next : 6);
  return kStepFrameDone;
}

uint32_t OpWindow() {
  ORB_SetMessageWindow(ReadArgU32());
  return Park(kWaitWindow, kStepFrameDone);
}

uint32_t OpCloseWindow() {
  ORB_CloseMessageWindow();
  return Park(kWaitWindow, kStepFrameDone);
}

uint32_t OpLoadBG() {
  char name[256];
  ReadText(name);
  if (!ScriptFaulted()) ORB_LoadBG(name);
  return kStepFrameDone;
}

uint32_t OpFadeBG() {
  const uint32_t fade = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  const uint32_t show = ReadArgU32();
  if (show)
    ORB_ShowBG(fade, ms);
  else
    ORB_HideBG(fade, ms);
  return Park(kWaitBG, kStepWaiting);
}

// Opcodes 13 and 26: load, fade in over 2000 ms, wait.
uint32_t ShowBackground(bool markPicture) {
  char name[256];
  ReadText(name);
  const uint32_t fade = ReadArgU32();
  if (ScriptFaulted()) return kStepFrameDone;
  if (markPicture && (name[0] == 'c' || name[0] == 'C') && (name[1] == 'g' || name[1] == 'G')) {
    // The three characters after "cg" must be the number 0.
    bool zero = true;
    // The && stops at the first mismatch, so a short name such as "cg0" is not read past its end.
    // "CG000" sets the flag, "cg001" does not.
    for (int i = 2; i < 5; ++i) zero = zero && name[i] == '0';
    if (zero) SetPictureFlag(0);
  }
  ORB_LoadBG(name);
  ORB_ShowBG(fade, 2000);
  return Park(kWaitBG, kStepFrameDone);
}
uint32_t OpShowBG() { return ShowBackground(false); }
uint32_t OpShowCG() { return ShowBackground(true); }

uint32_t OpBGPos() {
  // Arguments arrive unsigned; the cast restores negative positions, so 0xFFFFFFF6 becomes -10.
  const int32_t x = int32_t(ReadArgU32());
  const int32_t y = int32_t(ReadArgU32());
  ORB_SetBGPos(x, y);
  return kStepFrameDone;
}

// Does not park, so the script can go on during the scroll; opcode 16 waits for its end.
uint32_t OpScrollBG() {
  const int32_t x = int32_t(ReadArgU32());
  const int32_t y = int32_t(ReadArgU32());
  const uint32_t ms = ReadArgU32();
  ORB_ScrollBG(x, y, ms);
  return kStepFrameDone;
}

uint32_t OpWaitScroll() { return Park(kWaitScroll, kStepWaiting); }

// Layer and place index from a script: refused past the three layers.
bool CheckLayer(uint32_t layer) {
  if (layer < 3) return true;
  SetScriptFault();
  return false;
}

uint32_t OpLoadChara() {
  const uint32_t layer = ReadArgU32();
  char name[256];
  ReadText(name);
  const uint32_t place = ReadArgU32();
  if (ScriptFaulted() || !CheckLayer(layer) || !CheckLayer(place)) return kStepFrameDone;
  ORB_LoadChara(layer, name, place);
  return kStepFrameDone;
}

uint32_t OpShowChara() {
  const uint32_t layer = ReadArgU32();
  const uint32_t fade = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  if (!CheckLayer(layer)) return kStepFrameDone;
  ORB_ShowChara(layer, fade, ms);
  return Park(kWaitChara, kStepFrameDone);
}

uint32_t OpHideChara() {
  const uint32_t layer = ReadArgU32();
  const uint32_t fade = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  if (!CheckLayer(layer)) return kStepFrameDone;
  ORB_HideChara(layer, fade, ms);
  return Park(kWaitChara, kStepFrameDone);
}

uint32_t OpShowAllCharas() {
  // The first argument is read in a statement of its own because C++ leaves the order of
  // evaluation within one call open. Two reads inside the call could swap the values.
  const uint32_t fade = ReadArgU32();
  ORB_ShowAllCharas(fade, ReadArgU32());
  return Park(kWaitChara, kStepFrameDone);
}

uint32_t OpHideAllCharas() {
  const uint32_t fade = ReadArgU32();
  ORB_HideAllCharas(fade, ReadArgU32());
  return Park(kWaitChara, kStepFrameDone);
}

uint32_t OpMoveChara() {
  const uint32_t layer = ReadArgU32();
  const uint32_t place = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  if (!CheckLayer(layer) || !CheckLayer(place)) return kStepFrameDone;
  ORB_MoveChara(layer, place, ms);
  return Park(kWaitChara, kStepFrameDone);
}

// Ends the frame while a character is busy, without parking.
uint32_t OpCharaBusy() { return ORB_IsCharaIdle() ? kStepFrameDone : kStepWaiting; }

uint32_t OpReservedU32() {
  ReadArgU32();
  return kStepFrameDone;
}

uint32_t OpReservedPair() {
  ReadArgU32();
  ReadArgU32();
  return kStepFrameDone;
}

uint32_t OpLoadFace() {
  char text[256];
  ReadText(text);
  if (!ScriptFaulted()) ORB_LoadFace(text);
  return kStepFrameDone;
}

uint32_t OpScreenEffect() {
  const uint32_t kind = ReadArgU32();
  ORB_StartScreenEffect(kind, ReadArgU32());
  return Park(kWaitEffect, kStepWaiting);
}

uint32_t OpWait() {
  ORB_StartWait(ReadArgU32());
  return Park(kWaitKey, kStepWaiting);
}

uint32_t OpPlaySE() {
  ORB_PlaySE(ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpStopSE() {
  ORB_StopSE(ReadArgU32());
  return Park(kWaitSE, kStepFrameDone);
}

uint32_t OpPlayLoopSE() {
  ORB_PlayLoopSE(ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpStopLoopSE() {
  ORB_StopLoopSE(ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpPlayBGM() {
  const uint32_t music = ReadArgU32();
  ORB_PlayBGM(music, ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpStopBGM() {
  ORB_StopBGM(ReadArgU32());
  return Park(kWaitBGM, kStepFrameDone);
}

// Runs the resume function directly as the handler; it parks itself while music plays and ends at
// once if none does.
uint32_t OpWaitBGM() { return kWaitBGM(); }

uint32_t OpPlayBGMFade() {
  const uint32_t music = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  ORB_PlayBGMFadeIn(music, ms, ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpPlayBGMLoop() {
  // The same call as opcode 38, with the fade time fixed at 1000 and the last argument at 1.
  ORB_PlayBGMFadeIn(ReadArgU32(), 1000, 1);
  return kStepFrameDone;
}

uint32_t OpMixer() {
  const uint32_t percent = ReadArgU32();
  ORB_SetMixerVolume(percent, ReadArgU32());
  return kStepFrameDone;
}

uint32_t OpMovie() {
  char name[256];
  ReadText(name);
  if (ScriptFaulted()) return kStepFrameDone;
  ORB_PlayMovie(name);
  return Park(kWaitMovie, kStepFrameDone);
}

uint32_t OpMovieAlt() {
  char name[256];
  ReadText(name);
  if (ScriptFaulted()) return kStepFrameDone;
  ScnClearPage();
  ORB_CloseMessageWindow();
  ORB_PlayMovieAlt(name);
  return Park(kWaitMovie, kStepFrameDone);
}

// Padded with full-width spaces and cut to 16 bytes on a character boundary.
uint32_t OpChapterTitle() {
  char text[256];
  ReadText(text);
  if (ScriptFaulted()) return kStepFrameDone;
  char padded[40];
  size_t len = plat::SjisCutLength(std::string_view(text), 32);
  std::memcpy(padded, text, len);
  // Padding stops at 32 bytes, or at 31 when the length is odd, which keeps it inside the 40-byte
  // buffer.
  while (len + 2 <= 32) {
    padded[len++] = char(0x81);
    padded[len++] = char(0x40);
  }
  // An 8-byte title is followed by four full-width spaces, 16 bytes in all. A 7-byte title ends at
  // 15, because byte 16 would split a space.
  const size_t cut = plat::SjisCutLength(std::string_view(padded, len), 16);
  char* field = S().chapterTitle;
  // Clearing first removes what a longer earlier title left behind the cut.
  std::memset(field, 0, kScriptNameSize);
  std::memcpy(field, padded, cut);
  return kStepFrameDone;
}

uint32_t OpSavePoint() {
  char label[256];
  ReadText(label);
  if (ScriptFaulted()) return kStepFrameDone;
  // A label that does not fit its field is cut on a character boundary.
  plat::SjisCopy(S().saveLabel, kScriptNameSize, label);
  // The label is stored first, so it is already in the script state when this call is made.
  SaveScriptState(1);
  return kStepFrameDone;
}

uint32_t OpListClear() {
  g_ListCount = 0;
  std::memset(g_ListRows, 0, sizeof g_ListRows);
  ORB_OnScriptEvent(3, CurrentInstructionOffset());
  return kStepFrameDone;
}

uint32_t OpListAdd() {
  if (g_ListCount >= kListRowMax) {
    SetScriptFault();
    return kStepFrameDone;
  }
  ListRow& row = g_ListRows[g_ListCount];
  ReadText(row.label);
  row.target = ReadArgU32();
  // The row is filled in place but counted only after both reads succeed, so a faulted row stays
  // outside the list.
  if (!ScriptFaulted()) ++g_ListCount;
  return kStepFrameDone;
}

// The scene reports rows from 1, with 0 for no choice yet: 3 jumps to the target of g_ListRows[2].
// A number above the count is a script fault and jumps nowhere.
uint32_t ResumeList() {
  SetResumeCallback(ResumeList);
  const uint32_t row = ORB_PollListChoice();
  if (row == 0) return kStepWaiting;
  SetResumeCallback(nullptr);
  if (row > g_ListCount) {
    SetScriptFault();
    return kStepFrameDone;
  }
  S().scenarioPos = g_ListRows[row - 1].target;
  return kStepFrameDone;
}

uint32_t OpListChoice() {
  // An empty list has nothing to choose: the scenario goes on.
  if (g_ListCount == 0) return kStepFrameDone;
  // This pointer array lasts only for this call, while the label texts stay in g_ListRows until
  // opcode 45 clears them or new rows replace them.
  const char* labels[kListRowMax];
  for (uint32_t i = 0; i < g_ListCount; ++i) labels[i] = g_ListRows[i].label;
  ORB_StartListChoice(labels, g_ListCount);
  return Park(ResumeList, kStepWaiting);
}

uint32_t OpClearFace() {
  ORB_ClearFace();
  return kStepFrameDone;
}

// The index is the opcode, so a handler inserted in the middle would shift the meaning of the
// opcodes after it.
const ScriptHandler kCore[kScenarioCoreCount] = {
    ScnEnd,             // 0
    ScnMessage,         // 1
    ScnWaitPage,        // 2
    ScnClearPage,       // 3
    OpEmptyLine,        // 4
    ScnSetFlag,         // 5
    ScnLet,             // 6
    ScnJumpIfFlag,      // 7
    ScnJumpIf,          // 8
    OpWindow,           // 9
    OpCloseWindow,      // 10
    OpLoadBG,           // 11
    OpFadeBG,           // 12
    OpShowBG,           // 13
    OpBGPos,            // 14
    OpScrollBG,         // 15
    OpWaitScroll,       // 16
    OpLoadChara,        // 17
    OpShowChara,        // 18
    OpHideChara,        // 19
    OpShowAllCharas,    // 20
    OpHideAllCharas,    // 21
    OpMoveChara,        // 22
    OpCharaBusy,        // 23
    OpReservedU32,      // 24
    OpLoadFace,         // 25
    OpShowCG,           // 26
    ScnNothing,         // 27
    OpScreenEffect,     // 28
    OpWait,             // 29
    OpReservedPair,     // 30
    OpPlaySE,           // 31
    OpStopSE,           // 32
    OpPlayLoopSE,       // 33
    OpStopLoopSE,       // 34
    OpPlayBGM,          // 35
    OpStopBGM,          // 36
    OpWaitBGM,          // 37
    OpPlayBGMFade,      // 38
    OpPlayBGMLoop,      // 39
    OpMixer,            // 40
    OpMovie,            // 41
    OpMovieAlt,         // 42
    OpChapterTitle,     // 43
    OpSavePoint,        // 44
    OpListClear,        // 45
    OpListAdd,          // 46
    OpListChoice,       // 47
    ScnEndKeepHistory,  // 48
    ScnNothing,         // 49
    ScnJump,            // 50
    OpClearFace,        // 51
    CmdPageSetup,       // 52
    CmdMessageLayout,   // 53
    ScnRandom,          // 54
};

// A page shown again from the backlog changes nothing: there only the
// message opcodes 1, 2 and 4 run and every other instruction, core opcode
// or game command, is passed over. The rule is the choice of table, so a
// command added later cannot miss it.
uint32_t PassOver() { return kStepGoOn; }

struct BacklogHandlers {
  ScriptHandler core[kScenarioCoreCount];
  ScriptHandler command[kGameCommandCount];
  BacklogHandlers() {
    // Opcode 4 keeps OpEmptyLine, while 3 and 50 become PassOver: a replayed page neither clears
    // itself nor jumps away.
    for (uint32_t op = 0; op < kScenarioCoreCount; ++op) core[op] = op == 1 || op == 2 || op == 4 ? kCore[op] : PassOver;
    for (ScriptHandler& h : command) h = PassOver;
  }
};

}  // namespace

const ScriptHandler* ScenarioCoreTable() { return kCore; }

// The choice is made at each call, so a reference kept across entering or leaving the backlog
// would still name the earlier table. The backlog table points into handlers, which therefore must
// be static and built first.
const ScriptTables& ScenarioTables() {
  static const ScriptTables live = {kCore, kScenarioCoreCount, GameCommandTable(), kGameCommandCount};
  static const BacklogHandlers handlers;
  static const ScriptTables backlog = {handlers.core, kScenarioCoreCount, handlers.command, kGameCommandCount};
  return InBacklog() ? backlog : live;
}
