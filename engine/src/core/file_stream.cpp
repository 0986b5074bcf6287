#include "core/file_stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vy {

namespace {

// Large enough for the page dictionaries and cross-reference sections that
// lie together in a file; content streams are read in blocks of this size.
constexpr size_t kBlockBytes = 32 * 1024;

// Plain data, made by fz_calloc: the callbacks run inside MuPDF's error
// frames.
struct FileStreamState
{
    int fd;
    int64_t blockStart; // file offset of block[0]
    size_t blockLength; // bytes of the block that hold file data
    unsigned char block[kBlockBytes];
};

// stm->pos is the file offset just past stm->wp, as MuPDF expects.
int nextBlock(fz_context *ctx, fz_stream *stm, size_t)
{
    auto *state = static_cast<FileStreamState *>(stm->state);
    ssize_t got;
    do
        got = pread(state->fd, state->block, kBlockBytes, off_t(stm->pos));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
    state->blockStart = stm->pos;
    state->blockLength = size_t(got);
    stm->rp = state->block;
    stm->wp = state->block + got;
    stm->pos += got;
    if (got == 0)
        return EOF;
    return *stm->rp++;
}

// MuPDF hands a seek relative to the current position over as absolute.
void seekBlock(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    auto *state = static_cast<FileStreamState *>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_END) {
        struct stat info;
        if (fstat(state->fd, &info) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", strerror(errno));
        target = int64_t(info.st_size) + offset;
    } else if (whence == SEEK_CUR) {
        target = stm->pos - (stm->wp - stm->rp) + offset;
    }
    if (target < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    const int64_t blockEnd = state->blockStart + int64_t(state->blockLength);
    if (state->blockLength > 0 && target >= state->blockStart && target <= blockEnd) {
        stm->rp = state->block + (target - state->blockStart);
        stm->wp = state->block + state->blockLength;
        stm->pos = blockEnd;
        return;
    }
    state->blockLength = 0;
    stm->rp = stm->wp = state->block;
    stm->pos = target;
}

void dropState(fz_context *ctx, void *p_state)
{
    auto *state = static_cast<FileStreamState *>(p_state);
    if (state->fd >= 0)
        close(state->fd);
    fz_free(ctx, state);
}

} // namespace

fz_stream *openFileStream(fz_context *ctx, const char *path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FileStreamState *state = nullptr;
    fz_try(ctx) state = static_cast<FileStreamState *>(fz_calloc(ctx, 1, sizeof(FileStreamState)));
    fz_catch(ctx)
    {
        close(fd);
        fz_rethrow(ctx);
    }
    state->fd = fd;
    // On failure fz_new_stream drops the state itself.
    fz_stream *stm = fz_new_stream(ctx, state, nextBlock, dropState);
    stm->seek = seekBlock;
    return stm;
}

} // namespace vy
