// TSQLQuery: reading on through the rows and moving straight to one.
#include "lib/data/sql_query.h"

int TSQLQuery::FetchMore() {
  CheckActive();
  if (rows_.AllFetched()) return 0;
  BeginBeforeReading();
  return rows_.FetchPacket();
}

void TSQLQuery::MoveToRow(const TRow* row) {
  CheckActive();
  if (!rows_.Empty() && &rows_.CurrentRow() == row) return;
  CheckBrowseMode();
  if (rows_.GoTo(row)) Notify(TDataEvent::DataSetChanged);
}
