/*
 * Binds a window to the handlers its dynamic properties name and runs them on creation,
 * destruction and closing. LoadLayoutBindings needs the properties and child buttons in place
 * already, because it reads them once and connects only the buttons it finds then.
 */
#include "gui/controls/form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QVariant>
#include <stdexcept>

#include "gui/controls/accessibility.h"
#include "gui/controls/application_link.h"

namespace {

template <class Handler>
Handler Lookup(const std::map<std::string, Handler>& methods, const QVariant& name,
               const QString& owner) {
  // An unset property yields an empty function, which callers test before use; only a name that is
  // set but unknown throws.
  if (!name.isValid()) return {};
  const auto found = methods.find(name.toString().toStdString());
  if (found == methods.end()) {
    throw std::runtime_error("Error reading " + owner.toStdString() + ": method " +
                             name.toString().toStdString() + " not found");
  }
  return found->second;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
}

void TForm::LoadLayoutBindings(const TPublishedMethods& methods) {
  const QVariant left = property("Left");
  const QVariant top = property("Top");
  if (left.isValid() && top.isValid()) move(left.toInt(), top.toInt());

  onCreate_ = Lookup(methods.notify, property("OnCreate"), objectName());
  onDestroy_ = Lookup(methods.notify, property("OnDestroy"), objectName());
  onClose_ = Lookup(methods.close, property("OnClose"), objectName());
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    const QVariant modalResult = button->property("ModalResult");
    if (modalResult.isValid()) {
      const int result = modalResult.toInt();
      // Connected before OnClick, and slots run in connection order, so the handler already finds
      // the new modal result.
      connect(button, &QAbstractButton::clicked, this, [this, result] { modalResult_ = result; });
    }
    if (auto onClick = Lookup(methods.notify, button->property("OnClick"), button->objectName())) {
      connect(button, &QAbstractButton::clicked, this,
              [onClick = std::move(onClick)] { RunGuarded(onClick); });
    }
  }
}

void TForm::DoCreate() {
  if (onCreate_) RunGuarded(onCreate_);
}

void TForm::DoDestroy() {
  if (onDestroy_) RunGuarded(onDestroy_);
}

void TForm::closeEvent(QCloseEvent* event) {
  // Without an OnClose handler this value stands and the window closes. Only caNone refuses; the
  // other actions are all accepted alike here.
  TCloseAction action = TCloseAction::caFree;
  if (onClose_ && !RunGuarded([&] { onClose_(action); })) {
    event->ignore();
    return;
  }
  if (action == TCloseAction::caNone) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}
