/*
 * Decodes one JPEG stream from an open FILE into a top-down buffer of 3-byte red, green, blue
 * pixels. The JPEG library is opened at run time with dlopen and called through the function
 * pointers of s_jpeg. pthread_once loads the library and its symbols once per process; a missing
 * library or symbol leaves `loaded` at 0, and every decode then fails with a message. Library
 * errors, and warnings that mean lost data, jump back by longjmp to the setjmp in JpegDecodeFile,
 * which destroys the decompressor and hands the pixels to the caller's release. The buffer comes
 * from the caller's allocate callback.
 */
#include "utilities/image/JpegDecode.h"

#include <dlfcn.h>
#include <pthread.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

/* The decoding library is loaded by the first picture decoded, not at start:
 * a process that reads no JPEG texture never maps it. */
struct JpegLibrary {
    struct jpeg_error_mgr *(*std_error)(struct jpeg_error_mgr *);
    void (*create_decompress)(j_decompress_ptr, int, size_t);
    void (*stdio_src)(j_decompress_ptr, FILE *);
    int (*read_header)(j_decompress_ptr, boolean);
    boolean (*start_decompress)(j_decompress_ptr);
    JDIMENSION (*read_scanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
    boolean (*finish_decompress)(j_decompress_ptr);
    void (*destroy_decompress)(j_decompress_ptr);
    int loaded;
};

static struct JpegLibrary s_jpeg;
static pthread_once_t s_jpegOnce = PTHREAD_ONCE_INIT;

/* Checks the handle first, because on some systems dlsym with a null handle searches the default
   symbol scope. A failed dlopen therefore gives null for every symbol. */
static void *Symbol(void *library, const char *name)
{
    return library != NULL ? dlsym(library, name) : NULL;
}

static void LoadJpegLibrary(void)
{
    /* RTLD_NOW resolves the library's references when it is opened; RTLD_LOCAL keeps its symbols
       out of the global scope. */
    void *library = dlopen(FENNIX_JPEG_SONAME, RTLD_NOW | RTLD_LOCAL);
    *(void **)&s_jpeg.std_error = Symbol(library, "jpeg_std_error");
    *(void **)&s_jpeg.create_decompress = Symbol(library, "jpeg_CreateDecompress");
    *(void **)&s_jpeg.stdio_src = Symbol(library, "jpeg_stdio_src");
    *(void **)&s_jpeg.read_header = Symbol(library, "jpeg_read_header");
    *(void **)&s_jpeg.start_decompress = Symbol(library, "jpeg_start_decompress");
    *(void **)&s_jpeg.read_scanlines = Symbol(library, "jpeg_read_scanlines");
    *(void **)&s_jpeg.finish_decompress = Symbol(library, "jpeg_finish_decompress");
    *(void **)&s_jpeg.destroy_decompress = Symbol(library, "jpeg_destroy_decompress");
    /* `loaded` becomes non-zero only when all eight pointers were found. */
    s_jpeg.loaded = s_jpeg.std_error && s_jpeg.create_decompress && s_jpeg.stdio_src && s_jpeg.read_header &&
                    s_jpeg.start_decompress && s_jpeg.read_scanlines && s_jpeg.finish_decompress &&
                    s_jpeg.destroy_decompress;
}

struct EscapingErrorManager {
    struct jpeg_error_mgr base;
    jmp_buf escape;
    char *message;
};

/* format_message writes the reason into the caller's message buffer before the jump, so it is
   there after the unwinding. libjpeg requires error_exit never to return, and the longjmp makes
   sure it does not. */
static void ExitToCaller(j_common_ptr cinfo)
{
    struct EscapingErrorManager *err = (struct EscapingErrorManager *)cinfo->err;
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->escape, 1);
}

/* The decoder only warns when the data ends early or a segment is damaged and
 * then fills the rest of the picture with grey: a picture with parts missing
 * is a failed read. Other warnings (stray bytes between markers) leave the
 * picture whole. */
static void EmitMessage(j_common_ptr cinfo, int level)
{
    /* By libjpeg's convention, levels 0 and above are trace or informational messages, and only
       negative levels are warnings. */
    if (level >= 0)
        return;
    /* The warning is counted as the standard handler would count it, whether or not it aborts the
       decode. */
    cinfo->err->num_warnings++;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
        ExitToCaller(cinfo);
        break;
    default:
        break;
    }
}

/* Nothing is printed; messages reach the caller only through result->message. */
static void OutputNothing(j_common_ptr cinfo)
{
    (void)cinfo;
}

/* A one-component pixel is grey and is copied into all three bytes; otherwise the first three
   bytes of each pixel are kept. */
static void StoreRow(const JSAMPLE *in, int components, JDIMENSION width, unsigned char *out)
{
    JDIMENSION x;
    for (x = 0; x < width; ++x, out += 3, in += components) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

enum JpegDecodeStatus JpegDecodeFile(FILE *file, long long maxPixels, JpegAllocate allocate,
                                     JpegRelease release, struct JpegDecodeResult *result)
{
    struct jpeg_decompress_struct cinfo;
    struct EscapingErrorManager err;
    /* Changed after setjmp and read after the jump back. */
    unsigned char *volatile pixels = NULL;
    JSAMPARRAY row;
    JDIMENSION width, height;
    int components;

    /* The results are cleared first, so every failure leaves null pixels, zero sizes and at least
       an empty message. */
    result->pixels = NULL;
    result->width = 0;
    result->height = 0;
    result->message[0] = '\0';

    pthread_once(&s_jpegOnce, LoadJpegLibrary);
    if (!s_jpeg.loaded) {
        snprintf(result->message, JPEG_DECODE_MESSAGE_SIZE, "the JPEG library %s could not be loaded",
                 FENNIX_JPEG_SONAME);
        return JPEG_DECODE_ERROR;
    }

    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = s_jpeg.std_error(&err.base);
    err.base.error_exit = ExitToCaller;
    err.base.emit_message = EmitMessage;
    err.base.output_message = OutputNothing;
    err.message = result->message;
    /* setjmp comes before the first library call that can fail, and returns non-zero only through
       ExitToCaller. `pixels` is volatile so this branch sees whether a buffer was already
       allocated. */
    if (setjmp(err.escape)) {
        s_jpeg.destroy_decompress(&cinfo);
        if (pixels != NULL)
            release(pixels);
        return JPEG_DECODE_ERROR;
    }

    s_jpeg.create_decompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    s_jpeg.stdio_src(&cinfo, file);
    s_jpeg.read_header(&cinfo, TRUE);
    /* The header sizes are checked before start_decompress begins decoding. This return, like the
       other early returns below, leaves the message empty. */
    if ((long long)cinfo.image_width * cinfo.image_height > maxPixels) {
        s_jpeg.destroy_decompress(&cinfo);
        return JPEG_DECODE_TOO_LARGE;
    }
    s_jpeg.start_decompress(&cinfo);

    components = cinfo.output_components;
    width = cinfo.output_width;
    height = cinfo.output_height;
    if (components != 1 && components != 3 && components != 4) {
        s_jpeg.destroy_decompress(&cinfo);
        return JPEG_DECODE_UNSUPPORTED;
    }
    /* The check is repeated on the output sizes that start_decompress settles, because those sizes
       are what the buffer is made for. */
    if ((long long)width * height > maxPixels) {
        s_jpeg.destroy_decompress(&cinfo);
        return JPEG_DECODE_TOO_LARGE;
    }
    /* width*height is already within maxPixels, and the product is taken in size_t. */
    pixels = allocate((size_t)width * height * 3);
    if (pixels == NULL) {
        s_jpeg.destroy_decompress(&cinfo);
        return JPEG_DECODE_NO_MEMORY;
    }
    /* The row buffer comes from the decompressor's image pool and goes away with
       destroy_decompress, so it needs no release of its own. */
    row = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, width * (JDIMENSION)components, 1);

    while (cinfo.output_scanline < height) {
        /* The row number is taken before reading, because read_scanlines advances output_scanline. */
        JDIMENSION y = cinfo.output_scanline;
        if (s_jpeg.read_scanlines(&cinfo, row, 1) != 1) {
            /* Only a suspending data source returns no row; ours never
             * should, and a row missing is a failed read all the same. */
            s_jpeg.destroy_decompress(&cinfo);
            release(pixels);
            return JPEG_DECODE_ERROR;
        }
        StoreRow(row[0], components, width, pixels + (size_t)y * width * 3);
    }
    /* An error raised in finish_decompress still jumps to the setjmp branch, which releases
       `pixels`; so the result is filled in only after both calls return. */
    s_jpeg.finish_decompress(&cinfo);
    s_jpeg.destroy_decompress(&cinfo);

    result->pixels = pixels;
    result->width = (int)width;
    result->height = (int)height;
    return JPEG_DECODE_OK;
}
