From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Subject: [cm15] mailutils test
To: <user@example.org>
User-Agent: mail (GNU Mailutils 3.15)
Date: Fri, 25 Dec 2026 09:28:20 +0000

--1804289383-1798190900=:6656
Content-ID: <20261225092820.6656@vm>

Hello,
see the files.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: report.pdf                                        
 
begin 644 report.pdf
MW:4$557_GUL/TI9P&3A#,*FG4V1,Z;_9_"MBB*E'#Z%(`)V`+CO.Q.LIH:R$
MG+(>U;:7QH05!,@]/=6(SY3'UV($%*H/`ML`Q&C+QHK`2IN^(4>?6:(.5_Q[
M./<4CXSPV2C4J&D!:`<%+"SIRQ7!U\8>UQTN;B,6KWF%6KA"$KNY(-5;A75-
M1S8C]V7*+D)<Z+J>$=LEP,`(;&:M>1BW_0#.YKS=@#DN_,&^^;>EI+>M=,1E
MSNB2;+U(T-+QY)T'8G@*T&V7.L86N:F1:%7'_C!\PT:U^S5#GX$2,+F9.1'%
MZN3.HM"TI;OW>AY&]0F%PH$LT!*T/UU!!K%\8MU8O7`?%PZ-D-F0EHH,6KV!
M0++?J?J+<HX9&*+0*,A-I]"Z6(;+8"T_'^DFU9"TW1[GY_6I[->X%O&2&U5E
MCFWP2V/8^6<F=M'E5J6]]DL`W@&4!%"9P)>\^$01`*]_C4,CAJAYF)+IF5C8
M`(M]WI)`20*.2B!U!NQ.,((INNN;V5*1\-L@`I$>>PE;G+^8X[2NJV0]3C;W
M9U2Z8Q7`$S\;1"B\TI\@TZ@\[9C-79Y$I?*.GZ'#Z<[;QWR;.#5PV/GL^<?7
M7/Q?'NXJ&>Q-`@)"(I9<R><DH&)EA_PJOE%X#_\F:7>O189>7D=\8!)I3S!W
MS9(^VR_39*VI2.Z]PEGX$K&]Q?U`SZO3\H35E`)_OH,DG3#GB?[7(]8T]28F
MW`G+\2TR^!D2$9NC/`S_R,I'2561D@J8'5]1GW^\J6-OH7CP*!!L`EWX2H8"
/%RHZJ+8P)F^*CB@J\*99
`
end
