// Not a test: drives the main window for pictures under a real X server (xvfb-run).
//   main_window_screenshot load SUBTITLE OUT.png   loads the file, previews entry 3, saves the window
//   main_window_screenshot choose SETTINGS.ini     picks French, size 28, m_bottomOffsetBar 120 and closes (saving)
//   main_window_screenshot places                   prints "name x y", the centres of the controls a
//                                                   click test uses, inside their windows
//   main_window_screenshot options SUBTITLE OUT.png loads the file, opens More options with the
//                                                   Blu-ray stream at 720 lines chosen, saves that window
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <string>

#include "core/common/MessageSink.h"
#include "gui/MainWindow.h"
#include "gui/OptionsWindow.h"
#include "gui/SettingsStore.h"

namespace {

class TAnswers : public IFilePicker {
public:
  explicit TAnswers(std::string file) : m_file(std::move(file)) {}
  std::optional<std::string> PickFileToOpen(const std::string &, const std::string &, const std::string &) override {
    return m_file;
  }

private:
  std::string m_file;
};

class TPrintedMessages : public IMessageSink {
public:
  void ShowMessage(const std::string &text) override { std::printf("message: %s\n", text.c_str()); }
  void ShowError(const std::string &caption, const std::string &text) override {
    std::printf("error %s: %s\n", caption.c_str(), text.c_str());
  }
  bool AskYesNo(const std::string &) override { return false; }
};

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillcraft"));
  const std::string mode = argc > 2 ? argv[1] : "";
  // mode "places" takes no further argument.
  TPrintedMessages messages;
  if (mode == "load" && argc > 3) {
    TAnswers answers(argv[2]);
    TMainWindowSetup setup;
    setup.messages = &messages;
    setup.files = &answers;
    TMainWindow form(setup);
    form.show();
    form.m_loadButton->click();
    form.m_entryList->setCurrentRow(2);
    form.m_entryList->setFocus();
    QTimer::singleShot(500, [&] { app.exit(form.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1); });
    return app.exec();
  }
  if (argc == 2 && std::string(argv[1]) == "places") {
    TMainWindowSetup setup;
    setup.messages = &messages;
    TMainWindow form(setup);
    form.show();
    form.OptionsWindow().BringToFront();
    QTimer::singleShot(300, [&] {
      const auto print = [](const char *name, const QWidget *control) {
        const QPoint centre = control->mapTo(control->window(), control->rect().center());
        std::printf("%s %d %d\n", name, centre.x(), centre.y());
      };
      print("more-options", form.m_moreOptionsButton);
      print("generate", form.m_generateButton);
      print("format", form.OptionsWindow().Control("--format"));
      print("resolution", form.OptionsWindow().Control("--resolution"));
      print("forced", form.OptionsWindow().Control("--forced"));
      std::fflush(stdout);
      app.exit(0);
    });
    return app.exec();
  }
  if (mode == "options" && argc > 3) {
    TAnswers answers(argv[2]);
    TMainWindowSetup setup;
    setup.messages = &messages;
    setup.files = &answers;
    TMainWindow form(setup);
    form.show();
    form.m_loadButton->click();
    form.m_moreOptionsButton->click();
    for (const auto &[name, value] : {std::pair{"--format", "sup"}, std::pair{"--resolution", "720"}}) {
      auto *list = qobject_cast<QComboBox *>(form.OptionsWindow().Control(name));
      list->setCurrentIndex(list->findData(QString::fromLatin1(value)));
      emit list->activated(list->currentIndex());
    }
    QTimer::singleShot(500,
                       [&] { app.exit(form.OptionsWindow().grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1); });
    return app.exec();
  }
  if (mode == "choose") {
    TSettingsStore settings(argv[2]);
    TMainWindowSetup setup;
    setup.messages = &messages;
    setup.settings = &settings;
    TMainWindow form(setup);
    form.show();
    QTimer::singleShot(300, [&] {
      form.m_languageList->setCurrentIndex(form.m_languageList->findText(QStringLiteral("fr FRENCH")));
      form.m_fontSizeList->setCurrentIndex(form.m_fontSizeList->findText(QStringLiteral("28")));
      form.m_bottomOffsetBar->setValue(120);
      form.close();
    });
    return app.exec();
  }
  std::fprintf(
      stderr, "usage: main_window_screenshot load SUBTITLE OUT.png | options SUBTITLE OUT.png | choose SETTINGS.ini\n");
  return 2;
}
