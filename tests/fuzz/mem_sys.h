// One in-memory file under the common services, for the fuzz harnesses.
#ifndef UNFLAG_MEM_SYS_H
#define UNFLAG_MEM_SYS_H

#include <cstddef>

// The file that the next open gets: size bytes of data, handed out by
// sys_read in blocks whose sizes cycle through sizes[0..nsizes) (a size
// of 0, or no sizes at all: as many as asked for).  At the end of the data
// sys_read reports the end of the file, or a read error when fail_at_end.
void mem_file(const unsigned char *data, size_t size,
              const unsigned char *sizes, size_t nsizes, bool fail_at_end);
// Whether the file has been opened and closed again.
bool mem_closed();

#endif
