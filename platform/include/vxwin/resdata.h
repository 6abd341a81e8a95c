#pragma once
// The resource table our resource compiler generates into each deliverable. The generated file
// defines one ResTable and a ResourceRegistration beside it; the layer maps the table's address to
// the instance handle of the shared object it lives in, so FindResource on that instance finds it.

#include <cstdint>

namespace vxwin {

// A resource type or name: a string (upper case, code page 1252) or, when name is null, a number.
struct ResId {
    const char* name;
    uint16_t id;
};

struct ResEntry {
    ResId type;
    ResId name;
    uint16_t language;
    const void* data;  // never null, also when size is 0
    uint32_t size;
};

struct ResTable {
    const ResEntry* entries;
    uint32_t count;
};

// Called from static construction and destruction of the object holding the table.
void register_resources(const ResTable* table);
void unregister_resources(const ResTable* table);

class ResourceRegistration {
public:
    explicit ResourceRegistration(const ResTable* table) : table_(table) { register_resources(table_); }
    ~ResourceRegistration() { unregister_resources(table_); }
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    const ResTable* table_;
};

}  // namespace vxwin
