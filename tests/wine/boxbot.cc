// boxbot: finds a top-level window of another program by its caption, reads
// its controls and presses its buttons, so that end-to-end tests can answer
// message boxes under Wine (keyboard input through Xvfb is unreliable).
//
//   boxbot wait CAPTION [SECONDS]  exit 0 once the window exists, 1 on timeout
//   boxbot text CAPTION            the window, then each child control, one a
//                                  line: ID<TAB>CLASS<TAB>TEXT (ID "-" for the
//                                  window itself; a message box's text is the
//                                  static control 65535)
//   boxbot press CAPTION ID        clicks the button with that control id
//   boxbot close CAPTION           asks the window to close (WM_CLOSE)
//   boxbot settext CAPTION ID TEXT sets the text of the control with that id
//                                  (an edit field: typing through Xvfb is
//                                  unreliable)
//   boxbot show CAPTION ID         shows the control with that id (SW_SHOW)
//   boxbot shown CAPTION ID [SECONDS]
//                                  exit 0 once the control with that id is
//                                  visible, 1 when it was not within SECONDS
//   boxbot send CAPTION ID MESSAGE WPARAM
//                                  sends MESSAGE (a number, 0x for hex) to the
//                                  control with lParam 0 and prints the result
//                                  as a decimal number
//   boxbot post CAPTION MESSAGE WPARAM LPARAM
//                                  posts MESSAGE to the window itself, as the
//                                  system would queue it (numbers as above)
//   boxbot glyphs FACE CHARSET TEXT
//                                  creates the font a program would get for
//                                  that face name and character set, and
//                                  prints the face it got and how many
//                                  characters of TEXT it has no glyph for:
//                                  FACE<TAB>MISSING
//
//   boxbot serve                   answers the commands above from standard
//                                  input, one a line (its words separated by
//                                  tabs, escaped as TEXT is), each answer
//                                  ending in a line of 0x1E and the exit code
//
// A CAPTION ending in '*' matches every caption that begins with the rest.
// In TEXT, backslash, tab, CR and LF are written as \\ \t \r \n so that each
// control stays on one line. Exit codes: 0 done, 1 window or control not
// found, 2 usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 50;
// How long a call into the other program may block; a busy program (one
// running a long command from the click) must not hang the tests.
constexpr UINT kSendTimeoutMs = 2000;
constexpr double kDefaultWaitSeconds = 10;

bool CaptionMatches(const char* caption, const char* pattern) {
  size_t n = strlen(pattern);
  if (n > 0 && pattern[n - 1] == '*') return strncmp(caption, pattern, n - 1) == 0;
  return strcmp(caption, pattern) == 0;
}

struct WindowSearch {
  const char* pattern;
  HWND found;
};

BOOL CALLBACK CheckTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  char caption[512];
  // GetWindowTextA reads another program's caption without sending it a
  // message, so a busy program cannot block the search.
  GetWindowTextA(window, caption, sizeof caption);
  if (IsWindowVisible(window) && CaptionMatches(caption, search->pattern)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(const char* pattern) {
  WindowSearch search{pattern, nullptr};
  EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTopLevel(const char* pattern, double seconds) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = FindTopLevel(pattern)) return window;
    if (GetTickCount() - start >= seconds * 1000) return nullptr;
    Sleep(kPollMs);
  }
}

// WM_GETTEXT also reads edit controls, whose text another program's
// GetWindowTextA does not see; the stored text is the fallback when the
// owner does not answer in time.
std::string ControlText(HWND control) {
  char text[4096];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, sizeof text,
                           reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &length)) {
    length = GetWindowTextA(control, text, sizeof text);
  }
  return std::string(text, length);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

void PrintLine(const char* id, HWND window, const std::string& text) {
  char class_name[256];
  GetClassNameA(window, class_name, sizeof class_name);
  printf("%s\t%s\t%s\n", id, class_name, Escaped(text).c_str());
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char id[16];
  snprintf(id, sizeof id, "%d", GetDlgCtrlID(child));
  PrintLine(id, child, ControlText(child));
  return TRUE;
}

int PrintTexts(HWND window) {
  char caption[512];
  GetWindowTextA(window, caption, sizeof caption);
  PrintLine("-", window, caption);
  EnumChildWindows(window, PrintChild, 0);
  fflush(stdout);
  return 0;
}

// The control with that id, or null after saying so.
HWND FindControl(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (!control) fprintf(stderr, "boxbot: no control with id %d\n", id);
  return control;
}

// A click that starts long work in the other program times out here; it is
// still delivered, so a timeout counts as pressed.
int PressButton(HWND window, int id) {
  HWND button = FindControl(window, id);
  if (!button) return 1;
  DWORD_PTR result;
  SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result);
  return 0;
}

int SetControlText(HWND window, int id, const char* text) {
  HWND control = FindControl(window, id);
  if (!control) return 1;
  DWORD_PTR result;
  if (!SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) {
    fprintf(stderr, "boxbot: the window did not take the text\n");
    return 1;
  }
  return 0;
}

int ShowControl(HWND window, int id) {
  HWND control = FindControl(window, id);
  if (!control) return 1;
  ShowWindow(control, SW_SHOW);
  return 0;
}

bool WaitUntilShown(HWND window, int id, double seconds) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND control = GetDlgItem(window, id);
    if (control && IsWindowVisible(control)) return true;
    if (GetTickCount() - start >= seconds * 1000) return false;
    Sleep(kPollMs);
  }
}

int SendToControl(HWND window, int id, UINT message, WPARAM wparam) {
  HWND control = FindControl(window, id);
  if (!control) return 1;
  DWORD_PTR result;
  if (!SendMessageTimeoutA(control, message, wparam, 0, SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &result)) {
    fprintf(stderr, "boxbot: the window did not answer\n");
    return 1;
  }
  // An LRESULT is signed.
  printf("%ld\n", static_cast<long>(result));
  fflush(stdout);
  return 0;
}

int PostToWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  PostMessageA(window, message, wparam, lparam);
  return 0;
}

// A character without a glyph is drawn as an empty box.
int CountMissingGlyphs(const char* face, BYTE charset, const char* text) {
  LOGFONTA request = {};
  request.lfHeight = -8;
  request.lfCharSet = charset;
  lstrcpynA(request.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&request);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  char chosen[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof chosen, chosen);
  int length = lstrlenA(text);
  std::vector<WORD> glyphs(length);
  GetGlyphIndicesA(dc, text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  int missing = 0;
  for (int i = 0; i < length; ++i) missing += glyphs[i] == 0xFFFF;
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  printf("%s\t%d\n", chosen, missing);
  fflush(stdout);
  return 0;
}

int Usage() {
  fputs("usage: boxbot wait CAPTION [SECONDS] | text CAPTION | "
        "press CAPTION ID | close CAPTION | settext CAPTION ID TEXT | "
        "show CAPTION ID | shown CAPTION ID [SECONDS] | "
        "send CAPTION ID MESSAGE WPARAM | "
        "post CAPTION MESSAGE WPARAM LPARAM | glyphs FACE CHARSET TEXT\n",
        stderr);
  return 2;
}

// Runs ACTION on the window with that caption, if there is one.
template <typename Action>
int WithWindow(const char* caption, Action action) {
  HWND window = FindTopLevel(caption);
  if (!window) {
    fprintf(stderr, "boxbot: no window \"%s\"\n", caption);
    return 1;
  }
  return action(window);
}

int AskToClose(HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

int RunCommand(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  const char* caption = argv[2];
  if (command == "wait" && argc <= 4) {
    double seconds = argc == 4 ? atof(argv[3]) : kDefaultWaitSeconds;
    return WaitForTopLevel(caption, seconds) ? 0 : 1;
  }
  if (command == "text" && argc == 3) return WithWindow(caption, PrintTexts);
  if (command == "press" && argc == 4) {
    int id = atoi(argv[3]);
    return WithWindow(caption, [id](HWND window) { return PressButton(window, id); });
  }
  if (command == "close" && argc == 3) return WithWindow(caption, AskToClose);
  if (command == "settext" && argc == 5) {
    int id = atoi(argv[3]);
    const char* text = argv[4];
    return WithWindow(caption, [id, text](HWND window) {
      return SetControlText(window, id, text);
    });
  }
  if (command == "show" && argc == 4) {
    int id = atoi(argv[3]);
    return WithWindow(caption, [id](HWND window) { return ShowControl(window, id); });
  }
  if (command == "shown" && (argc == 4 || argc == 5)) {
    int id = atoi(argv[3]);
    double seconds = argc == 5 ? atof(argv[4]) : kDefaultWaitSeconds;
    return WithWindow(caption, [id, seconds](HWND window) {
      return WaitUntilShown(window, id, seconds) ? 0 : 1;
    });
  }
  if (command == "send" && argc == 6) {
    int id = atoi(argv[3]);
    auto message = static_cast<UINT>(strtoul(argv[4], nullptr, 0));
    auto wparam = static_cast<WPARAM>(strtoul(argv[5], nullptr, 0));
    return WithWindow(caption, [id, message, wparam](HWND window) {
      return SendToControl(window, id, message, wparam);
    });
  }
  if (command == "post" && argc == 6) {
    auto message = static_cast<UINT>(strtoul(argv[3], nullptr, 0));
    auto wparam = static_cast<WPARAM>(strtoul(argv[4], nullptr, 0));
    auto lparam = static_cast<LPARAM>(strtoul(argv[5], nullptr, 0));
    return WithWindow(caption, [message, wparam, lparam](HWND window) {
      return PostToWindow(window, message, wparam, lparam);
    });
  }
  if (command == "glyphs" && argc == 5) {
    auto charset = static_cast<BYTE>(strtoul(argv[3], nullptr, 0));
    return CountMissingGlyphs(caption, charset, argv[4]);
  }
  return Usage();
}

// The words of one line of "boxbot serve": separated by tabs, with
// backslash, tab, CR and LF escaped as in the output.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      words.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char escaped = line[++i];
      words.back() += escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped == 'n' ? '\n'
                                                                               : escaped;
    } else if (c != '\r' && c != '\n') {
      words.back() += c;
    }
  }
  return words;
}

// Answers commands from standard input until it ends, one a line; each
// answer is the command's output, then a line of the record separator
// (0x1E) and the exit code. One process serves a whole test module: under
// an emulator every start of a Windows program costs seconds.
int Serve() {
  std::string line;
  char chunk[1024];
  while (fgets(chunk, sizeof chunk, stdin)) {
    line += chunk;
    if (line.back() != '\n' && !feof(stdin)) continue;
    std::vector<std::string> words = SplitWords(line);
    line.clear();
    std::vector<char*> argv{const_cast<char*>("boxbot")};
    for (std::string& word : words) argv.push_back(&word[0]);
    int code = RunCommand(static_cast<int>(argv.size()), argv.data());
    fflush(stderr);
    printf("\x1e%d\n", code);
    fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "serve") == 0) return Serve();
  return RunCommand(argc, argv);
}
