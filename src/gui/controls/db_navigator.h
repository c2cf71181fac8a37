#pragma once

#include <QFrame>
#include <QKeySequence>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <array>

#include "lib/data/data_source.h"

class QToolButton;

enum TDBNavButtonType {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
};
inline constexpr int kNavButtonCount = nbRefresh + 1;

// A panel of record buttons for a data source's record set. It holds a button
// of every kind; those not in VisibleButtons are hidden but BtnClick still
// performs their actions. The visible buttons share the client area in one
// row, in kind order. They take no keyboard focus: Alt+Left and Alt+Right
// click Prior and Next from anywhere in the window, and the buttons' hints
// and accessible descriptions name these keys. A hint appears 500 ms after
// the mouse enters its button and hides 2500 ms later.
//
// Prior and Next follow the record set: enabled while it is open unless Bof
// (Prior) or Eof (Next) is set; both are disabled without an open record set.
class TDBNavigator : public QFrame, private TDataLink {
  Q_OBJECT
  // Comma-separated kinds, e.g. "nbPrior,nbNext".
  Q_PROPERTY(QString VisibleButtons READ VisibleButtons WRITE setVisibleButtons)

 public:
  explicit TDBNavigator(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source) { TDataLink::SetDataSource(source); }
  TDataSource* DataSource() const { return TDataLink::DataSource(); }

  QString VisibleButtons() const;
  void setVisibleButtons(const QString& kinds);

  // Performs the button's action when linked to an open record set; nothing
  // otherwise.
  void BtnClick(TDBNavButtonType kind);
  QToolButton* Button(TDBNavButtonType kind) const { return buttons_[kind]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Repaints the arrows in the new palette's button text colour.
  void changeEvent(QEvent* event) override;
  // Times the buttons' hints.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DataEvent(TDataEvent event, TField* field) override;
  void UpdateButtons();
  void LayoutButtons();
  void PaintArrows();
  // Gives the button a window-wide shortcut, named in its hint and its
  // accessible description after `description`.
  void GiveKeys(TDBNavButtonType kind, const QKeySequence& keys, const QString& description);

  std::array<QToolButton*, kNavButtonCount> buttons_{};
  QTimer hintTimer_;
  QPointer<QToolButton> hintButton_;
  QPoint hintPos_;  // global, where the mouse entered the button
};
