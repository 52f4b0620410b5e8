// The game's one open-file chooser: zenity or kdialog started as a child
// process (an argument vector, no shell), begun and then polled once a
// frame so that frames, window events and music go on while it is open.
// Tests and the headless driver queue answers instead; with none queued
// and no display, or with no chooser program, the chooser cancels.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// Longest chosen path the game takes (as the 260-byte buffers of the
// original dialogs): a path of this many bytes or more counts as none.
constexpr size_t kMaxChosenPath = 260;

enum class ChooserPoll {
  Open,       // still waiting for the player
  Chosen,     // a file was chosen; the path is its host path
  Cancelled,  // closed without a file (or could not be shown)
};

// Opens the chooser for files matching the patterns ("*.bmp;*.png",
// matched in either letter case), the filter shown by its description
// (CP932). False when one is already open (it stays open).
bool BeginFileChooser(const char* filterNameCp932, const char* patterns);
// One poll; Chosen and Cancelled close the chooser. Idle (none open)
// reports Cancelled.
ChooserPoll PollFileChooser(std::string* chosenHostPath);
// Closes an open chooser (its child is ended) without an answer.
void CloseFileChooser();
bool IsFileChooserOpen();

// Answers taken, in order, by the next choosers instead of a child
// process: a path (chosen) or a cancel.
void QueueChooserPath(std::string hostPath);
void QueueChooserCancel();
void ClearChooserAnswers();
size_t QueuedChooserAnswers();

// The chooser program's argument vector for the filter (argv[0] is the
// program's name); empty for a program this code does not know.
std::vector<std::string> ChooserArguments(const std::string& program, const char* filterNameCp932,
                                          const char* patterns);

}  // namespace plat
