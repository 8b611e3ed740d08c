// filled by the kd implementation
