// The main window's choices between runs: "Quillcraft_Settings.ini", section Form1, through SimpleIni.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// One control as the settings file knows it: the key of its value is "<name>_<property>", and
// "ActiveControl" holds the name of the control that had the focus. These names are the file's,
// kept so that every settings file written so far still loads.
struct TControlKey {
  const char *name;     // "ComboBox4"
  const char *property; // "ItemIndex", "Position", "Caption", "Checked"; null: named only as the focus
  QWidget *control;
};

class TSettingsStore {
public:
  static constexpr const char *kFileName = "Quillcraft_Settings.ini";
  static constexpr const char *kSection = "Form1";
  static constexpr int kMaxRecentFiles = 8;

  // Reads the file into memory now. A missing or unreadable file leaves the store empty.
  explicit TSettingsStore(std::filesystem::path file);
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore &) = delete;
  TSettingsStore &operator=(const TSettingsStore &) = delete;

  const std::filesystem::path &File() const { return m_file; }
  // The file was marked read-only (no write permission bit) when it was read: it is never written.
  bool ReadOnly() const { return m_readOnly; }

  // Before the window is first shown: the stored frame position and client size (only when the
  // stored pixels per inch match the screen's), kept inside the free area of a screen.
  // Returns true when the stored place was applied.
  bool RestorePlacement(QWidget &window) const;
  // The stored control values, then the focus. A missing or garbled key leaves that value as it is.
  void Restore(const std::vector<TControlKey> &controls) const;
  // Takes the window's placement, focused control and control values into memory.
  void Save(const QWidget &window, const std::vector<TControlKey> &controls);
  // The files loaded last, the latest first.
  std::vector<std::string> RecentFiles() const;
  void SetRecentFiles(const std::vector<std::string> &files);
  // Writes memory to the file under a temporary name, then renames it into place; creates the
  // folder when needed. Does nothing for a read-only file. Throws TFileError.
  void Write() const;

  std::optional<std::string> Value(const std::string &key) const;
  // The section Options: the window's choices of the options the command line also takes, each
  // under the option's name without its dashes ("format=sup"); files without it keep the defaults.
  static constexpr const char *kOptionsSection = "Options";
  std::optional<std::string> OptionValue(const std::string &key) const;
  void SetOptionValue(const std::string &key, const std::string &value);

private:
  struct TIni;
  std::filesystem::path m_file;
  std::unique_ptr<TIni> m_ini;
  bool m_readOnly = false;
};

// A file beside the program that makes its folder a portable one, which keeps the settings beside it.
inline constexpr const char *kPortableMarker = "quillcraft-portable";
// A portable folder: one holding the marker file, or a build folder (CMakeCache.txt).
bool IsPortableFolder(const std::filesystem::path &folder);

// Where the settings file lives: beside the program in a portable folder where files can be
// created, otherwise the user's configuration folder ($XDG_CONFIG_HOME/quillcraft, else
// $HOME/.config/quillcraft), so that an installed program never writes into a system folder.
std::filesystem::path SettingsFilePath(const std::filesystem::path &executableFolder);
