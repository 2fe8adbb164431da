From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Message-ID: <6645.1798190901@vm>
Subject: [cm11] mpack test

This is a MIME encoded message.  Decode it with "munpack"
or any other MIME reading software.  Mpack/munpack is available
via anonymous FTP in ftp.andrew.cmu.edu:pub/mpack/
---

The scan you asked for.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: scan 001.png                                      
 
begin 644 scan_001.png
M&O_6/G.-XVP^P?47+DW[?3\WVD<FG<&./X):TALZ*,0:K#H[PLA$V'@.6<-[
MK^SCVWG46L>-P8U(19%SB]0"HR6-_[,JK+R9Z9RF$!/FZ@@.'\?;`YFQ18KR
MLZ"`-ET5R+3?09F$):`'^/PM2T_O:KKJN7Z458"LU$9LSZP&AS^68Y+L!L7Z
MX^`W?!9L8H?$FMTT66#&J>\/PVGOY/G-&MK:L45ML*:52F4(P>8L]`HYKU>=
M+MUG*UEPKK$I.].&HKMSJ!9!XFB1=]L;F[Y*[:)L(OU!WS)KEC30RM)8/KGA
MGT+<])[W\DB37+!VF'2FFSWCY?$4ID/[3D:%]KTR9/>I=A<H%W+`P4H_2S:9
M'P>!G09%&HYJ)C3,QOHPO"?I"^82-@&PW3*XT@P*%1[\?HIB$.2A3,K5!^@&
MSE/7?>MII,281@42$)TTFV$V?$ED2$'0+DH'(?T%.%J%*C)VZ\_0IL1CC;_1
MK&Q[TIT):[5-,GT2Z3MLYY?_.H+*>YCU23O(!MWO$;7[$HCP.\1881'FZ+\*
MQS3:.JB0#584S3E`D#_V<B@)W>4(?B\HH2>E?2G"HO8/I[/&5$!;+9P\:!`[
M$!`$?60_T:Y.I]$TB8TG7EG%6+4;-R:[CRF(V.WT)74/[);C`V@])O=^3^-$
M.'R4.`>]-UE;ZG3R+")BN^>\CL`"!)S?2SK^E/3HQ8;R:7Y2810UC075*Q8R
MVP9][WM5!@36&D^S=E6'EF6VX6O.R#XR3#4%+./;^5[=>_Y_!]G/=3K0KG=;
M]&,^61>5%WL8ZJKQTDXY,G0XBQHOO3K&G%Q59H&GJ37I6/@#]\O<L9%-?/2-
M!@W(M?&C0(0*:72^71X.382ZO#_H8HG)A:!83?3N'IH<WQK&@OV$&^E?K`'M
M-Q))O@T0GNOJZ0!74ZIN'EO8HR$I-8YQM5"8Z@Y-<#QQ4KLE?\-]F]%9;?XR
M>,@YD>L"IK`."=(/`.&NQ2KD"ND[%NY;?6ZA0WZ!-O/&O_#"*8],QCXX=)]L
MFF5<Q,8H;4SQ-'GNB($3$9'5MM?=<O\WN-^R#>=^+9J_Z+@":0R=(V33(#B*
M!Z#3"N3>K2%%PX3?H7KKJL2>X+4_#V,W)<N7:R1H5X"^E<"2I9?ML+0BN!CN
M>)*UA39-9F_:0^CG7/H<7=96JUVE)25L^BN"BJ8'>A%-!O!(6?*E$#+4^YX(
`
end
