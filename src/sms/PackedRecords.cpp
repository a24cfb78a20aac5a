#include "PackedRecords.h"

#include <QBuffer>
#include <QDataStream>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <thread>

namespace smsservice {

namespace {
// Blocks are mapped a megabyte at a time (a record larger than that gets a block its size); the
// pages of a block not yet written to cost nothing.
constexpr size_t kBlockBytes = size_t(1) << 20;
} // namespace

class PackedBlock {
public:
  explicit PackedBlock(size_t capacity) : capacity_(capacity) {
    void *mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
  }
  ~PackedBlock() {
    if (data_)
      munmap(data_, capacity_);
  }
  PackedBlock(const PackedBlock &) = delete;
  PackedBlock &operator=(const PackedBlock &) = delete;

  bool mapped() const { return data_ != nullptr; }
  // Its pages made writable now, their content untouched (another thread may be copying into
  // them). A kernel without the advice leaves them to be made at their first write.
  void populate() const {
#ifdef MADV_POPULATE_WRITE
    if (data_)
      while (madvise(data_, capacity_, MADV_POPULATE_WRITE) != 0 && errno == EINTR) {
      }
#endif
  }
  bool fits(size_t bytes) const {
    return data_ && capacity_ - used_ >= bytes;
  }
  // Copies `bytes` in; answers where they lie.
  quint32 append(const QByteArray &bytes) {
    const size_t at = used_;
    std::memcpy(data_ + at, bytes.constData(), size_t(bytes.size()));
    used_ += size_t(bytes.size());
    return quint32(at);
  }
  const char *at(quint32 offset) const {
    return data_ + offset;
  }

private:
  char *data_ = nullptr;
  size_t capacity_ = 0, used_ = 0;
};

QVariant PackedRecords::pack(const QVariantMap &record) {
  {
    // The scratch keeps its capacity from record to record: nothing taken from the heap each time.
    scratch_.resize(0);
    QBuffer buffer(&scratch_);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_6_0);
    out << record;
  }
  const size_t bytes = size_t(scratch_.size());
  if (!current_ || !current_->fits(bytes)) {
    std::shared_ptr<PackedBlock> block;
    if (ahead_ && ahead_->fits(bytes))
      block = std::exchange(ahead_, {});
    else
      block = std::make_shared<PackedBlock>(std::max(kBlockBytes, bytes));
    // Without a mapping (the system refused one) the record stays a map, as it was.
    if (!block->mapped())
      return record;
    current_ = std::move(block);
    if (!ahead_) {
      auto next = std::make_shared<PackedBlock>(kBlockBytes);
      if (next->mapped()) {
        std::thread([next] { next->populate(); }).detach();
        ahead_ = std::move(next);
      }
    }
  }
  PackedRecord packed;
  packed.offset = current_->append(scratch_);
  packed.size = quint32(bytes);
  packed.block = current_;
  return QVariant::fromValue(std::move(packed));
}

void PackedRecords::release() {
  current_.reset();
  ahead_.reset();
}

QVariantMap PackedRecord::unpacked() const {
  QVariantMap record;
  if (!block)
    return record;
  const QByteArray bytes = QByteArray::fromRawData(block->at(offset), qsizetype(size));
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  in >> record;
  return record;
}

} // namespace smsservice
