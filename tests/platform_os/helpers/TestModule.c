/* A tiny shared library that tests load as a device module. */
int kxTestAdd(int a, int b)
{
    return a + b;
}
