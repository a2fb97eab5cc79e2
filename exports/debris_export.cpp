// The debris module's exported C function.
