/*
 * Connects a record set to its observers in both directions: a link knows its source, while the
 * source lists its links and attaches itself to the record set. Destroying a link or a source
 * takes it out of the other's records. Notify passes an event on to the listed links.
 */
#include "lib/data/data_source.h"

#include <algorithm>

#include "lib/data/sql_query.h"

TDataLink::~TDataLink() {
  // Calls RemoveLink directly: SetDataSource would also call DataEvent, whose override is gone
  // once the derived part is destroyed.
  if (source_ != nullptr) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddLink(this);
  // Sent after the registration, so a handler that calls DataSet() or Active() sees the new
  // source.
  DataEvent(TDataEvent::ActiveChanged, nullptr);
}

TSQLQuery* TDataLink::DataSet() const {
  return source_ != nullptr ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  const TSQLQuery* dataSet = DataSet();
  return dataSet != nullptr && dataSet->Active();
}

TDataSource::~TDataSource() {
  // Loops over a copy, because SetDataSource(nullptr) removes the link from links_ meanwhile.
  for (TDataLink* link : std::vector(links_)) link->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TSQLQuery* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->DetachDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) dataSet_->AttachDataSource(this);
  Notify(TDataEvent::ActiveChanged, nullptr);
}

bool TDataSource::Edit() {
  if (dataSet_ == nullptr || !dataSet_->Active()) return false;
  if (AutoEdit && dataSet_->State() == TDataSetState::dsBrowse) dataSet_->Edit();
  return dataSet_->State() == TDataSetState::dsEdit || dataSet_->State() == TDataSetState::dsInsert;
}

void TDataSource::Notify(TDataEvent event, TField* field) {
  for (TDataLink* link : std::vector(links_)) link->DataEvent(event, field);
}

void TDataSource::AddLink(TDataLink* link) {
  links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}
