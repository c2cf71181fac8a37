#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// A top-level window whose event handlers its layout names.
//
// The layout stores handler names as properties: "OnCreate", "OnClose" and
// "OnDestroy" on the window, "OnClick" and "ModalResult" on buttons, "Left"
// and "Top" for the window's position. LoadLayoutBindings connects them to the
// window's published methods by name, the way a resource loader would; every
// handler runs under RunGuarded, so an error it raises is reported by the
// application and ends only that handler.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

  // Runs the OnCreate handler.
  void DoCreate();
  // Runs the OnDestroy handler; the application calls it before deleting the
  // window, while its controls still exist.
  void DoDestroy();

  // The modal result of the last button with one that was clicked.
  int ModalResult() const { return modalResult_; }

 signals:
  // The window accepted a close: OnClose let it go.
  void Closed();

 protected:
  struct TPublishedMethods {
    std::map<std::string, std::function<void()>> notify;
    std::map<std::string, std::function<void(TCloseAction&)>> close;
  };
  // Applies the layout's position and binds the handlers it names. Throws
  // std::runtime_error for a name without a method: a broken layout.
  void LoadLayoutBindings(const TPublishedMethods& methods);

  // The close sequence: OnClose decides, and an error in it keeps the window
  // open; an accepted close is reported through Closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> onCreate_;
  std::function<void()> onDestroy_;
  std::function<void(TCloseAction&)> onClose_;
  int modalResult_ = 0;
};
