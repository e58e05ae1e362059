// Placeholder until the update watcher lands.
void ["@VERSAO@", "@SERVICE_HOST@"];
