// The frame around every change to groups and configurations: permission and notifications.
#pragma once

#include "document/security/access.h"
#include "layers/properties.h"
#include "runtime/notifications.h"

namespace zolf {

inline void OCCheckEditPermission(const OCProperties& properties) {
  if (!properties.is_copying) RequireEditPermission(properties.doc);
}

// Listeners hear of `before` first. Afterwards they hear of what `edit` returns, or if it raises,
// of `before` again with the error.
template <class Record, class Edit>
Record* EditLayers(OCProperties& properties, PDDocOCChange change, Record* before, Edit edit) {
  Broadcast(kPDDocOCWillChange, properties.doc, change, before);
  Record* after = before;
  const KSErrorCode error = Try([&] { after = edit(); });
  Broadcast(kPDDocOCDidChange, properties.doc, change, after, error);
  RaiseIfError(error);
  return after;
}

// The same for an edit that needs the permission and keeps its record.
template <class Record, class Edit>
void EditRecord(Record* record, PDDocOCChange change, Edit edit) {
  EditLayers(Checked(record).owner, change, record, [&] {
    OCCheckEditPermission(record->owner);
    edit();
    return record;
  });
}

}  // namespace zolf
