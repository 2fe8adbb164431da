From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm03] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

Plain version.
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: invoice.pdf                                       
 
begin 644 invoice.pdf
M1;!LA'E-@KHT+/A:$<(S:M@ZETQ4-P6DP*`UBIXV^L4G-?-P`Z>8Z!1W7SB!
M++IH5O;M"B)L9$`T.ELU8",CP^[)+.I?%XH^R>;4ZY]U+18&DH:MPZ!I*H6V
MUT4!IO&G:IJCC+VCA98$/&O.EC"$JJK>7<OUL:+LDA_6#.M0T\"J[$O]O9,E
M.F#CZ\]BF,/9AI3EFYFBXY+W033<!DN=LIN-[0YKY;;`\7.+)8!4M^9CY;2K
M_6E.R8M^S%?X\-'++>QPH>'`]:FWW9^RPVB?Z]\+=^#48`Q>V%E\,@XSD@I,
M=0=NG]3#].V/>_-YL_)\'QT?=-4;F?SJJ:0#IM^&H:"X?!.R3.W$N5,!@:!/
M@L90ZG@VK-2RO`FI:6A$K4NB'6E<<T_>N@5*3U(&Q=6OU,T_G1Z]O\Z6[WFB
M](,99N^/ZL6@?N"PY(ZOX)GDP?BJTDX\;J_*QU'T6K_;;&P:,_LH`95`+_ZQ
MN:U#XA@)ST;Z,7(.]A&P)\+ZDV`.@47%LU?+^J0*OL_C;:9P"NK@D,KQH.52
M4LD):#XY=ANM__Z9GA_BF>Z9Z28<H:\+C7;\K15.,3B0RY+?*[X-G5V8LEO9
MJB/'OGNA5L##6XYS*<.<4U_DFZ5<@Y*Y*8X*`KJ9?TWND%TG.,QF*@;3(9LS
M6\Q'%P`SR/:@VX@NS\8#-C9B^;@B,\S#%$26Q;APHFYY\+)"K0Q"`;W11\I>
M6R="OB3<K.S?X*-;)2KV556:Z,:$IG)W`65\+Q'ZF,QYA9[BN;*#W$;S_^PY
MOW:RY88>"Y^"A\GNOW!O.E/>-/0'%6!Y.N%AE?'AR=?&XDZ'$`M=)>I`1!WI
MJ_USSKB>A^_`G_,[@UZL`[>R$:;\#!WKBZ"Q^J4A_+-OY\&-QN.J=^')$VP%
M]DX@`B@'\=\T+2B%F?`[JL7^$-\5#O,J,N[PE??0-N8/7$UXX':DZFJ*PP80
MPH%-)QAA\-MQDP>2$)78R(X_2^Z$.S1FTE(SG2B8ZNXE^$>!74>T]O/16DWS
MM&@-[$6SHX'(77!F:PI57=4+8()C*6[D702!"X'[<\(=.;N0^KR%1VU*YC>)
M0NY@#LCG20N_##_!J\;S`F9RV`*I$>[A6*0R^%SS_I6/5IEBR_SC8]X\+LVX
M!W;^;$(WOFLR-J9MKK!H)HOOW?UY)[HD&;BCV\H0$RW9[+N[+FNI[H:GA4MD
`
end
