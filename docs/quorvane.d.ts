// Tipos da ponte do Quorvane Administrador para as paginas do painel.
// Uso: declare uma referencia a este arquivo (/// <reference path="quorvane.d.ts" />).

/** Uma impressora da lista de `impressoras`. */
export interface ListaDeImpressoras {
  /** Todas as filas de impressao, na ordem do sistema (podem repetir). */
  lista: string[];
  /** A fila padrao do sistema, ou null. */
  padrao: string | null;
  /** A primeira fila cujo nome indica impressora termica (cupom), ou null. */
  termica: string | null;
}

/** Os comandos nativos e seus argumentos. */
export interface ComandosQuorvane {
  versao_do_app: { args: Record<string, never>; resultado: string };
  impressoras: { args: Record<string, never>; resultado: ListaDeImpressoras };
  imprimir_termica: {
    args: { impressora: string; dados: string; titulo?: string | null };
    /** Quantidade de bytes enviados a impressora. */
    resultado: number;
  };
  abrir_fila: { args: { impressora: string }; resultado: null };
  baixar_atualizacao: {
    args: { url: string; nome: string };
    /** Caminho completo do instalador salvo. */
    resultado: string;
  };
}

/** O que aconteceu com um cupom enviado por `imprimir_termica` (evento `qv-impressao`). */
export interface DestinoDoCupom {
  /** O nome da fila, como a pagina o enviou (sem espacos nas pontas). */
  impressora: string;
  estado: "impresso" | "na_fila" | "parada" | "cancelada";
  /** O motivo em palavras simples (o texto do aviso da janela), ou null. */
  motivo: string | null;
}

export interface PonteQuorvane {
  /**
   * Chama um comando nativo. A promessa e cumprida com o resultado do comando ou
   * rejeitada com o texto do erro (uma string, nunca um objeto Error).
   */
  invoke<C extends keyof ComandosQuorvane>(
    comando: C,
    args?: ComandosQuorvane[C]["args"]
  ): Promise<ComandosQuorvane[C]["resultado"]>;
}

declare global {
  interface DocumentEventMap {
    /** Disparado no documento que imprimiu, quando o destino do cupom muda. */
    "qv-impressao": CustomEvent<DestinoDoCupom>;
  }
  interface Window {
    /** "admin" quando a pagina roda dentro do Quorvane Administrador. */
    QUORVANE_APP?: "admin";
    /** A ponte; existe apenas no documento principal da janela do programa. */
    readonly __QUORVANE__?: PonteQuorvane;
  }
}
