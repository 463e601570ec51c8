/* A library with a thread-local variable of a few bytes, loaded with dlopen
   by the leak-check test: each thread that touches it gets a block of its
   own from the C library's malloc, as libjpeg's processor flags do. */
static __thread unsigned int flags[2];

/* Where this thread's block lies. */
void *ThreadLocalBlock(void)
{
    flags[0] = 1;
    return flags;
}
