#pragma once
// What records changed in place were, kept until the file holds the change, packed one after
// another into blocks of memory mapped for them alone.
#include <QMetaType>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace smsservice {

// One mapped block of packed records; unmapped, whole, when the last record packed into it goes.
class PackedBlock;

// A record as it was, packed: small enough for a QVariant to hold without an allocation of its
// own, and holding its block for as long as any copy of it lives.
struct PackedRecord {
  std::shared_ptr<const PackedBlock> block;
  quint32 offset = 0, size = 0;

  QVariantMap unpacked() const;
};

// Packs the records a piece of work changes. A million small copies taken from the heap and
// freed among records still held stay with the allocator until a trim, and the trim holds the
// heap the window allocates from for seconds; blocks of their own go back to the system as soon
// as they are let go of, with no trim.
// A packer kept from one piece of work to the next fills its block on: a large selection read a
// slice at a time packs into a few blocks, not one per slice. The block after the current one is
// made ahead and its pages made beside the caller's thread: a fresh page first written costs a
// fault, and in a virtual machine the faults of the records' copies were most of a read mark's
// time on the window's thread.
class PackedRecords {
public:
  QVariant pack(const QVariantMap &record);
  // The blocks held for records not yet packed are let go of (those packed stay with them).
  void release();

private:
  std::shared_ptr<PackedBlock> current_, ahead_;
  QByteArray scratch_;
};

} // namespace smsservice

Q_DECLARE_TYPEINFO(smsservice::PackedRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(smsservice::PackedRecord)
