#include "gui/controls/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace {

// Lists only the children that are shown.
class TShownChildrenAccessible : public QAccessibleWidget {
 public:
  TShownChildrenAccessible(QWidget* widget, QAccessible::Role role)
      : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(ShownChildren().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> shown = ShownChildren();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    return static_cast<int>(ShownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> ShownChildren() const {
    QList<QWidget*> shown;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child != nullptr && !child->isWindow() && !child->isHidden()) shown.append(child);
    }
    return shown;
  }
};

// An editable combo box: named like any widget (its accessible name, else
// its label), its text as its value.
class TComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit TComboBoxAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<QComboBox*>(widget())->currentText();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = static_cast<QComboBox*>(widget())->isEditable();
    return state;
  }
};

QAccessibleInterface* ControlAccessible(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == "TForm") return new QAccessibleWidget(widget, QAccessible::Window);
  if (className == "TDBNavigator")
    return new TShownChildrenAccessible(widget, QAccessible::ToolBar);
  if (className == "TDBComboBox") return new TComboBoxAccessible(widget);
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  // Qt keeps a factory once (a second install does nothing) until the
  // application object goes, which drops every factory.
  QAccessible::installFactory(ControlAccessible);
}
