// Placeholder until the link opener lands.
