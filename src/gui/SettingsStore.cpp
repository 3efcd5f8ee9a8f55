// Reads, restores, saves and writes the main window's settings file.
#include "gui/SettingsStore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

// Values are 8-bit text kept as bytes.
#define SI_NO_CONVERSION
// Debian ships the template bodies behind this switch; they are compiled here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/FileWriting.h"
#include "gui/WindowPlacement.h"

struct TSettingsStore::TIni {
  CSimpleIniA ini{false, false, false};
  TIni() { ini.SetSpaces(false); }
};

namespace {

// Window placement show states as the settings file records them.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;

std::optional<int> ParseInt(const char *text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  try {
    return StrToInt(text);
  } catch (const TConvertError &) {
    return std::nullopt;
  }
}

// "1" or "0", and the words the settings file has always accepted for true and false.
std::optional<bool> ParseBool(const char *text) {
  const std::string word = QString::fromLatin1(text).trimmed().toUpper().toStdString();
  if (word == "1" || word == "TRUE" || word == "YES" || word == "Y") {
    return true;
  }
  if (word == "0" || word == "FALSE" || word == "NO" || word == "N") {
    return false;
  }
  return std::nullopt;
}

// "%d,%d,..." with exactly N numbers.
template <std::size_t N> std::optional<std::array<int, N>> ParseNumbers(const char *text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  std::array<int, N> values{};
  std::stringstream parts(text);
  std::string part;
  std::size_t count = 0;
  while (std::getline(parts, part, ',')) {
    if (count == values.size()) {
      return std::nullopt;
    }
    const auto value = ParseInt(part.c_str());
    if (!value) {
      return std::nullopt;
    }
    values[count++] = *value;
  }
  if (count != values.size()) {
    return std::nullopt;
  }
  return values;
}

std::string FormatFour(int a, int b, int c, int d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

QScreen *FormScreen(const QWidget &form) {
  QScreen *screen = form.screen();
  return screen ? screen : QGuiApplication::primaryScreen();
}

std::string ScreenSuffix(const QWidget &form) {
  const QSize size = FormScreen(form)->geometry().size();
  return "(" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
}

int PixelsPerInch(const QWidget &form) {
  return qRound(FormScreen(form)->logicalDotsPerInch());
}

bool HasNoWriteBit(const std::filesystem::path &file) {
  std::error_code error;
  const auto permissions = std::filesystem::status(file, error).permissions();
  if (error) {
    return false;
  }
  using std::filesystem::perms;
  return (permissions & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

bool CanCreateFilesIn(const std::filesystem::path &folder) {
  const std::string probe = (folder / ".quillcraft-write-probe-XXXXXX").string();
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    return false;
  }
  close(fd);
  unlink(name.data());
  return true;
}

// The control of the table that holds the focus (or has a part of it that does), or nothing.
const TControlKey *FocusedControl(const QWidget &window, const std::vector<TControlKey> &controls) {
  const QWidget *focus = window.focusWidget();
  for (; focus != nullptr && focus != &window; focus = focus->parentWidget()) {
    for (const TControlKey &key : controls) {
      if (key.control == focus) {
        return &key;
      }
    }
  }
  return nullptr;
}

std::string RecentFileKey(int number) {
  return "RecentFile" + std::to_string(number);
}

} // namespace

TSettingsStore::TSettingsStore(std::filesystem::path file) : m_file(std::move(file)), m_ini(std::make_unique<TIni>()) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(m_file, error)) {
    return;
  }
  m_readOnly = HasNoWriteBit(m_file);
  std::ifstream in(m_file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (in.bad() || m_ini->ini.LoadData(bytes.str()) < 0) {
    m_ini->ini.Reset();
  }
}

TSettingsStore::~TSettingsStore() = default;

std::optional<std::string> TSettingsStore::Value(const std::string &key) const {
  const char *value = m_ini->ini.GetValue(kSection, key.c_str(), nullptr);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> TSettingsStore::OptionValue(const std::string &key) const {
  const char *value = m_ini->ini.GetValue(kOptionsSection, key.c_str(), nullptr);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

void TSettingsStore::SetOptionValue(const std::string &key, const std::string &value) {
  m_ini->ini.SetValue(kOptionsSection, key.c_str(), value.c_str());
}

// NormPos is the outer rectangle, frame included; ClientSize the inside. A window that is not yet
// shown is moved by its frame (the window manager puts the frame there), so the place survives
// any number of restarts.
bool TSettingsStore::RestorePlacement(QWidget &window) const {
  const CSimpleIniA &ini = m_ini->ini;
  auto get = [&](const std::string &key) { return ini.GetValue(kSection, key.c_str(), nullptr); };
  const char *normText = get("NormPos" + ScreenSuffix(window));
  if (normText == nullptr) {
    normText = get("NormPos");
  }
  const auto normPos = ParseNumbers<4>(normText);
  const auto pixelsPerInch = ParseInt(get("PixelsPerInch"));
  if (!normPos || !pixelsPerInch || *pixelsPerInch != PixelsPerInch(window)) {
    return false;
  }
  const QRect frame((*normPos)[0], (*normPos)[1], (*normPos)[2] - (*normPos)[0], (*normPos)[3] - (*normPos)[1]);
  // A place off every screen (another monitor layout) is not restored.
  if (!FormScreen(window)->virtualGeometry().intersects(frame)) {
    return false;
  }
  QSize client = window.size();
  if (const auto size = ParseNumbers<2>(get("ClientSize")); size && (*size)[0] > 0 && (*size)[1] > 0) {
    client = QSize((*size)[0], (*size)[1]);
  }
  const QSize margins = frame.size() - client;
  PlaceFrame(window, QRect(frame.topLeft(), client + margins.expandedTo(QSize(0, 0))), client);
  if (ParseInt(get("ShowCmd")).value_or(kShowNormal) == kShowMinimized) {
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
  }
  return true;
}

void TSettingsStore::Restore(const std::vector<TControlKey> &controls) const {
  const CSimpleIniA &ini = m_ini->ini;
  auto get = [&](const std::string &key) { return ini.GetValue(kSection, key.c_str(), nullptr); };
  for (const TControlKey &key : controls) {
    if (key.property == nullptr) {
      continue;
    }
    const std::string name = key.property;
    const char *value = get(std::string(key.name) + "_" + name);
    if (value == nullptr) {
      continue;
    }
    if (auto *list = qobject_cast<QComboBox *>(key.control); list && name == "ItemIndex") {
      if (const auto index = ParseInt(value)) {
        // An index outside the list leaves it without a selection.
        list->setCurrentIndex(*index >= 0 && *index < list->count() ? *index : -1);
      }
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(key.control); slider && name == "Position") {
      if (const auto position = ParseInt(value)) {
        slider->setValue(*position);
      }
    } else if (auto *label = qobject_cast<QLabel *>(key.control); label && name == "Caption") {
      label->setText(QFile::decodeName(value));
    } else if (auto *box = qobject_cast<QAbstractButton *>(key.control); box && name == "Checked") {
      if (const auto checked = ParseBool(value)) {
        box->setChecked(*checked);
      }
    }
  }

  if (const char *active = get("ActiveControl"); active != nullptr && *active != '\0') {
    for (const TControlKey &key : controls) {
      if (std::strcmp(key.name, active) == 0 && key.control->isEnabled() && key.control->focusPolicy() != Qt::NoFocus) {
        key.control->setFocus();
        break;
      }
    }
  }
}

void TSettingsStore::Save(const QWidget &window, const std::vector<TControlKey> &controls) {
  CSimpleIniA &ini = m_ini->ini;
  auto set = [&](const std::string &key, const std::string &value) {
    ini.SetValue(kSection, key.c_str(), value.c_str());
  };
  // A maximised window keeps the place it will have again when it is restored.
  const QRect client = window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : window.geometry();
  const QMargins frameMargins(window.geometry().left() - window.frameGeometry().left(),
                              window.geometry().top() - window.frameGeometry().top(),
                              window.frameGeometry().right() - window.geometry().right(),
                              window.frameGeometry().bottom() - window.geometry().bottom());
  const QRect frame = client.marginsAdded(frameMargins);
  // Windows rectangles: right and bottom are one past the last pixel.
  const std::string normPos = FormatFour(frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1);
  const std::string minMaxPos = FormatFour(-1, -1, -1, -1);
  const std::string suffix = ScreenSuffix(window);

  set("FormVersion", "0");
  set("ShowCmd", std::to_string(window.isMinimized() ? kShowMinimized : kShowNormal));
  set("Flags", "0");
  set("PixelsPerInch", std::to_string(PixelsPerInch(window)));
  set("MinMaxPos", minMaxPos);
  set("NormPos", normPos);
  set("MinMaxPos" + suffix, minMaxPos);
  set("NormPos" + suffix, normPos);
  set("ClientSize", std::to_string(client.width()) + "," + std::to_string(client.height()));
  const TControlKey *focused = FocusedControl(window, controls);
  set("ActiveControl", focused ? focused->name : "");

  for (const TControlKey &key : controls) {
    if (key.property == nullptr) {
      continue;
    }
    std::string value;
    if (const auto *list = qobject_cast<const QComboBox *>(key.control)) {
      value = std::to_string(list->currentIndex());
    } else if (const auto *slider = qobject_cast<const QAbstractSlider *>(key.control)) {
      value = std::to_string(slider->value());
    } else if (const auto *label = qobject_cast<const QLabel *>(key.control)) {
      value = QFile::encodeName(label->text()).toStdString();
    } else if (const auto *box = qobject_cast<const QAbstractButton *>(key.control)) {
      value = box->isChecked() ? "1" : "0";
    } else {
      continue;
    }
    set(std::string(key.name) + "_" + key.property, value);
  }
}

std::vector<std::string> TSettingsStore::RecentFiles() const {
  std::vector<std::string> files;
  for (int number = 1; number <= kMaxRecentFiles; ++number) {
    const char *file = m_ini->ini.GetValue(kSection, RecentFileKey(number).c_str(), nullptr);
    if (file != nullptr && *file != '\0') {
      files.emplace_back(file);
    }
  }
  return files;
}

void TSettingsStore::SetRecentFiles(const std::vector<std::string> &files) {
  for (int number = 1; number <= kMaxRecentFiles; ++number) {
    const std::size_t index = static_cast<std::size_t>(number - 1);
    if (index < files.size()) {
      m_ini->ini.SetValue(kSection, RecentFileKey(number).c_str(), files[index].c_str());
    } else {
      m_ini->ini.Delete(kSection, RecentFileKey(number).c_str());
    }
  }
}

void TSettingsStore::Write() const {
  if (m_readOnly) {
    return;
  }
  std::string text;
  if (m_ini->ini.Save(text, false) < 0) {
    throw TFileError("Cannot write the settings file " + m_file.string() + ": out of memory");
  }
  // Lines end with CR LF, as in every text file the program writes.
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) {
      crlf.push_back('\r');
    }
    crlf.push_back(c);
  }

  std::error_code error;
  if (m_file.has_parent_path()) {
    std::filesystem::create_directories(m_file.parent_path(), error);
  }
  WriteFileAtomically(m_file.string(), crlf);
}

bool IsPortableFolder(const std::filesystem::path &folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / kPortableMarker, error) ||
         std::filesystem::is_regular_file(folder / "CMakeCache.txt", error);
}

std::filesystem::path SettingsFilePath(const std::filesystem::path &executableFolder) {
  // An installed program, whoever runs it, never writes into its own (system) folder.
  if (IsPortableFolder(executableFolder) && CanCreateFilesIn(executableFolder)) {
    return executableFolder / TSettingsStore::kFileName;
  }
  std::filesystem::path configFolder;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    configFolder = xdg;
  } else if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    configFolder = std::filesystem::path(home) / ".config";
  } else {
    // No home to keep them in: the settings live for the session only, in the temporary folder.
    return std::filesystem::temp_directory_path() / "quillcraft" / TSettingsStore::kFileName;
  }
  return configFolder / "quillcraft" / TSettingsStore::kFileName;
}
