// Returns the constant 0 and reads or changes no state.
int vixo_placeholder() { return 0; }
