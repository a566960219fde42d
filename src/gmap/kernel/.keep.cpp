// Keeps the kernel library non-empty while it has no other source.
